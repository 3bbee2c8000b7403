#pragma once

#include "pion/net/WebService.hpp"
#include "pion/PionException.hpp"

#include <functional>
#include <string>
#include <type_traits>

namespace pion {

// The registry of web-service plug-ins: a create and a destroy entry under a name, registered
// statically by the program. "FileService" is always registered.
class PionPlugin {
public:
    using CreateFunction = std::function<net::WebService*()>;
    using DestroyFunction = std::function<void(net::WebService*)>;

    class PluginNotFoundException : public PionException {
    public:
        explicit PluginNotFoundException(const std::string& name)
            : PionException("No plug-in registered under the name: " + name)
        {}
    };

    template <class Service>
    static void addStaticEntryPoint(const std::string& name, Service* (*create)(), void (*destroy)(Service*))
    {
        static_assert(std::is_base_of_v<net::WebService, Service>, "plug-ins are web services");
        addEntry(
            name, [create]() -> net::WebService* { return create(); },
            [destroy](net::WebService* service) { destroy(static_cast<Service*>(service)); });
    }
    // A later registration under the same name replaces the earlier one.
    static void addEntry(const std::string& name, CreateFunction create, DestroyFunction destroy);
    static bool findStaticEntryPoint(const std::string& name, CreateFunction& create, DestroyFunction& destroy);
};

} // namespace pion
