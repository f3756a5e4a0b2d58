#pragma once
// Whether the machine is on a network at all.

#include <string>
#include <vector>

namespace tess {

// True when an interface that is up carries an address other than a loopback
// (127.0.0.0/8, ::1) or IPv6 link-local one, which every interface gets
// without any network behind it.
bool HasNetworkAddress();

// The same decision over a list of textual addresses (for tests and callers
// that already have them).
bool HasNetworkAddress(const std::vector<std::string>& Addresses);

// The system's own "connected" answer: there is no dial-up setting to consult
// here, so this is HasNetworkAddress().
bool IsInternetConnected();

} // namespace tess
