#pragma once

// Registers the web services that server.ini can name, by plug-in name, with the web
// server's plug-in registry.
void registerServicePlugins();
