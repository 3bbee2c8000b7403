/*
 * Registers four plug-in types with pion's static plug-in registry, each under the name a server
 * configuration uses and with its own create and destroy functions. A statically linked server can
 * then load these services by name without opening any shared library.
 */
#include "ServicePlugins.h"

#include "ConfigService.h"
#include "measure/MeasureService.h"
#include "measure/ToolService.h"

#include "pion/PionPlugin.hpp"
#include "pion/plugins/FileService.hpp"

void registerServicePlugins()
{
    // In this order: static files, then the measurement, configuration and tool services.
    pion::PionPlugin::addStaticEntryPoint<pion::plugins::FileService>("FileService", pion_create_FileService,
                                                                      pion_destroy_FileService);
    // The name string and the type registered with it must match, because a configuration asks for
    // a plug-in only by this name.
    pion::PionPlugin::addStaticEntryPoint<MeasureService>("MeasureService", pion_create_MeasureService,
                                                          pion_destroy_MeasureService);
    pion::PionPlugin::addStaticEntryPoint<ConfigService>("ConfigService", pion_create_ConfigService,
                                                         pion_destroy_ConfigService);
    pion::PionPlugin::addStaticEntryPoint<ToolService>("ToolService", pion_create_ToolService,
                                                       pion_destroy_ToolService);
}
