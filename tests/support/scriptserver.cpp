#include "tests/support/scriptserver.h"

#include "tests/support/testsupport.h"

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace tess::test {

std::string ScriptServer::Start(const TempDir& Dir, const std::string& Script, const std::vector<std::string>& Args) {
    Stop();
    WriteFile(Dir / "server.py", Script);
    // The system interpreter starts faster than a version manager's shim.
    std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    std::vector<std::string> argv{python, Dir / "server.py"};
    argv.insert(argv.end(), Args.begin(), Args.end());
    TProcessStartInfo info(argv, CREATE_NEW_PROCESS_GROUP);
    info.OutputFile = Dir / "port";
    FProcess = TProcess::Start(info);
    if (!FProcess) return {};
    std::string port;
    for (int i = 0; i < 1000 && port.find('\n') == std::string::npos; ++i) {
        usleep(5000);
        port = ReadFile(Dir / "port");
    }
    return port.substr(0, port.find('\n'));
}

void ScriptServer::Stop() {
    if (!FProcess) return;
    FProcess->Kill(SIGKILL);
    FProcess->Wait();
    FProcess.reset();
}

void ClearProxyEnvironment() {
    for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ftp_proxy", "FTP_PROXY",
                          "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
        unsetenv(v);
}

} // namespace tess::test
