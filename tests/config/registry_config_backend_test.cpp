/*
 * Tests the configuration back end that stores values under a registry key, with
 * KVEL3_REGISTRY_ROOT pointing into a fresh scratch folder for each test. Names split at
 * backslashes, not at "/", and missing keys and values throw RegistryError instead of being
 * created as the INI back end does.
 */
#include "movra/config/make_config_backend.h"
#include "movra/config/registry_config_backend.h"
#include "movra/config/registry_error.h"
#include "movra/config/registry_key.h"

#include "tests/support/ScratchDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using movra::config::RegistryConfigBackend;
using movra::config::RegistryError;
using movra::config::RegistryKey;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// dir is declared before root, so the folder exists when root takes a path inside it.
class RegistryBackend : public testing::Test {
protected:
    ScratchDir dir;
    ScopedEnv root{"KVEL3_REGISTRY_ROOT", dir / "registry"};
};

TEST_F(RegistryBackend, valuesLiveBelowTheBaseKey)
{
    auto backend = movra::config::makeConfigBackend("reg", std::string("HKLM\\SOFTWARE\\ombrel"));
    backend->setValue("basic/port", "8081");
    backend->setValue("services\\meas1\\device", "ttyUSB0");
    // "/" is part of the value name; a backslash reaches a subkey.
    EXPECT_EQ(RegistryKey("HKLM\\SOFTWARE\\ombrel").getValue("basic/port"), "8081");
    EXPECT_EQ(RegistryKey("HKLM\\SOFTWARE\\ombrel\\services\\meas1").getValue("device"), "ttyUSB0");
    EXPECT_EQ(backend->getValue("basic/port"), "8081");
    EXPECT_TRUE(backend->hasValue("services\\meas1\\device"));
    // "basic/port" is a value of the base key itself, not of a subkey "basic".
    EXPECT_THAT(backend->listValues(""), ElementsAre("basic/port"));
    EXPECT_THAT(backend->listSections("services"), ElementsAre("meas1"));
    EXPECT_THAT(backend->listValues("services\\meas1"), ElementsAre("device"));
    backend->flush();
}

TEST_F(RegistryBackend, missingKeysAndValuesThrowExceptFromHasValue)
{
    RegistryConfigBackend backend("HKLM\\SOFTWARE\\ombrel");
    EXPECT_THROW(backend.getValue("port"), RegistryError);
    EXPECT_FALSE(backend.hasValue("port"));
    EXPECT_THROW(backend.listSections("services"), RegistryError);
    EXPECT_THROW(backend.removeValue("missing\\v"), RegistryError);

    // createValue makes the subkeys but no value: hasValue stays false and the value list is
    // empty, yet "meas1" is now listed.
    backend.createValue("services\\meas1\\device");
    EXPECT_FALSE(backend.hasValue("services\\meas1\\device"));
    EXPECT_THAT(backend.listValues("services\\meas1"), IsEmpty());
    EXPECT_THAT(backend.listSections("services"), ElementsAre("meas1"));

    // With an unknown root name, hasValue answers false while setValue throws.
    RegistryConfigBackend badRoot(std::string("HKXX\\SOFTWARE"));
    EXPECT_FALSE(badRoot.hasValue("v"));
    EXPECT_THROW(badRoot.setValue("v", "1"), RegistryError);
}

} // namespace
