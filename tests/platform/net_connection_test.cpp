#include "platform/net/connection.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

TEST(NetConnection, OnlyNonLoopbackAddressesCount) {
    struct Case {
        std::vector<std::string> Addresses;
        bool Connected;
    } cases[] = {
        {{}, false},
        {{"127.0.0.1"}, false},
        {{"127.0.1.1"}, false}, // the host-name entry of many systems
        {{"::1", "fe80::1"}, false},
        {{"192.168.1.20", "127.0.0.1"}, true}, // a loopback listed last changes nothing
        {{"10.0.0.5"}, true},
        {{"2001:db8::5"}, true},
        {{"::ffff:127.0.0.1"}, false},
        {{"not an address"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasNetworkAddress(c.Addresses), c.Connected) << ::testing::PrintToString(c.Addresses);
}

TEST(NetConnection, SystemAnswerMatchesInterfaceList) {
    // Whatever this machine has, both questions agree and neither throws.
    EXPECT_EQ(IsInternetConnected(), HasNetworkAddress());
}

} // namespace
} // namespace tess
