#pragma once
// A test suite that installs the build into a temporary prefix once (cmake --install) and
// removes it after the suite; `status` is the install's exit status, its output is in
// prefix/install.log.
#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

class InstalledBuild : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        prefix = new TempDirectory;
        const std::string command = std::string("'") + HVZP_CMAKE_COMMAND + "' --install '" + HVZP_BUILD_DIR +
                                    "' --prefix '" + prefix->path().string() + "' > '" +
                                    (prefix->path() / "install.log").string() + "' 2>&1";
        status = std::system(command.c_str());
    }
    static void TearDownTestSuite()
    {
        delete prefix;
        prefix = nullptr;
    }
    static inline TempDirectory* prefix = nullptr;
    static inline int status = -1;
};
