#include "ServicePlugins.h"

#include "MeasureService.h"

#include "pion/PionPlugin.hpp"
#include "pion/plugins/FileService.hpp"

void registerServicePlugins()
{
    // In this order: static files, then the measurement, configuration and tool services.
    pion::PionPlugin::addStaticEntryPoint<pion::plugins::FileService>("FileService", pion_create_FileService,
                                                                      pion_destroy_FileService);
    pion::PionPlugin::addStaticEntryPoint<MeasureService>("MeasureService", pion_create_MeasureService,
                                                          pion_destroy_MeasureService);
    // "ConfigService" and "ToolService" register here, each with its
    // pion_create_<Name> / pion_destroy_<Name> entries, as they join the server.
}
