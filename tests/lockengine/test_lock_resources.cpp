// What a lock needs of the process's resources, decided before anything is
// taken: enough open files for the whole lock, and, at an unlock the keeper
// does not answer, which X connection may be closed to take its cover away.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "lockengine/LockKeeper.h"
#include "services/session/StartChecks.h"

namespace {

TEST(LockResources, TooFewOpenFilesRefuseTheLockAndSaySo) {
    struct Case {
        std::uint64_t limit;
        bool refused;
    };
    // 8 to 16 once gave an empty box or a countdown that never ended.
    for (const Case c : {Case{0, true}, Case{8, true}, Case{12, true}, Case{16, true}, Case{24, true},
                         Case{platform::kLockDescriptors - 1, true}, Case{platform::kLockDescriptors, false},
                         Case{1024, false}, Case{UINT64_MAX, false}}) {
        const std::string why = platform::DescriptorShortfall(c.limit);
        EXPECT_EQ(!why.empty(), c.refused) << c.limit;
        if (c.refused) {
            EXPECT_NE(why.find(std::to_string(c.limit)), std::string::npos) << why;
            EXPECT_NE(why.find("ulimit -Hn"), std::string::npos) << why;
        }
    }
}

TEST(LockResources, OnlyAnotherConnectionsResourceIsClosedAsTheKeepers) {
    // This program's connection: ids 0x04200000 to 0x043fffff.
    constexpr std::uint32_t base = 0x04200000, mask = 0x001fffff;
    struct Case {
        std::uint32_t id;
        bool closable;
    };
    // 0 would close every client kept after its end; an id of this
    // program's own would close the program's connection.
    for (const Case c : {Case{0, false}, Case{base, false}, Case{base | 0x12, false}, Case{base | mask, false},
                         Case{0x00400001, true}, Case{0x04400001, true}}) {
        EXPECT_EQ(platform::LockKeeper::KeeperResource(c.id, base, mask), c.closable) << std::hex << c.id;
    }
}

}  // namespace
