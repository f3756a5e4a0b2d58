#include "platform/net/connection.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace tess {
namespace {

bool UsableV4(const in_addr& a) { return (ntohl(a.s_addr) >> 24) != 127 && a.s_addr != 0; }

bool UsableV6(const in6_addr& a) {
    return !IN6_IS_ADDR_LOOPBACK(&a) && !IN6_IS_ADDR_LINKLOCAL(&a) && !IN6_IS_ADDR_UNSPECIFIED(&a) &&
           !(IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127);
}

} // namespace

bool HasNetworkAddress(const std::vector<std::string>& Addresses) {
    for (const std::string& text : Addresses) {
        in_addr v4{};
        in6_addr v6{};
        if (inet_pton(AF_INET, text.c_str(), &v4) == 1 && UsableV4(v4)) return true;
        if (inet_pton(AF_INET6, text.c_str(), &v6) == 1 && UsableV6(v6)) return true;
    }
    return false;
}

bool HasNetworkAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
        if (i->ifa_addr == nullptr || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        if (i->ifa_addr->sa_family == AF_INET) found = UsableV4(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr);
        else if (i->ifa_addr->sa_family == AF_INET6)
            found = UsableV6(reinterpret_cast<sockaddr_in6*>(i->ifa_addr)->sin6_addr);
    }
    freeifaddrs(list);
    return found;
}

bool IsInternetConnected() { return HasNetworkAddress(); }

} // namespace tess
