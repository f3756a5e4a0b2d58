#pragma once
// A loopback server written as a Python script by a test: started in its own
// process group, it prints the port it bound and serves until the test ends.

#include "platform/kernel/process.h"

#include <memory>
#include <string>
#include <vector>

namespace tess::test {

class TempDir;

class ScriptServer {
public:
    ~ScriptServer() { Stop(); }
    // Writes Script into Dir, runs it with Args and waits for the port line;
    // empty when it did not start.
    std::string Start(const TempDir& Dir, const std::string& Script, const std::vector<std::string>& Args = {});
    void Stop();
    bool Running() const { return FProcess != nullptr; }

private:
    std::unique_ptr<TProcess> FProcess;
};

// Requests to loopback servers must not wander off to a proxy of the machine.
void ClearProxyEnvironment();

} // namespace tess::test
