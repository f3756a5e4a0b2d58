#include "app/batchscript.h"

#include "app/commandlines.h"
#include "app/filenames.h"
#include "platform/sys/exception.h"
#include "platform/sys/sysutils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {

namespace {

std::string Announce(const std::string& RawPath, const char* Kind) {
    // printf, not echo: a name may hold backslashes that echo would interpret.
    return "printf '%s\\n' " +
           QuoteForSh("Converting file " + ExtractFileName(RawPath) + " to " + Kind + ". PLEASE WAIT ...") + "\n";
}

// Names are literal inside their quotes, also with "$", backquotes or line breaks.
constexpr const char* kHeader = "#!/bin/sh\n# shellcheck disable=SC2016,SC2289\n";

// Clears a terminal the output is shown in; nothing when it goes elsewhere.
constexpr const char* kClearScreen = "if [ -t 1 ]; then printf '\\033[H\\033[2J'; fi\n";

} // namespace

std::string IntermediateTIFFPath(const std::string& RawPath) { return ChangeFileExt(RawPath, ".tiff"); }

std::string RawNameInItsFolder(const std::string& RawPath) { return "./" + ExtractFileName(RawPath); }

std::string FolderIdText(unsigned long long Dev, unsigned long long Ino) {
    return std::to_string(Dev) + ":" + std::to_string(Ino);
}

std::string FolderId(const std::string& Folder) {
    struct stat st {};
    if (::stat(Folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    return FolderIdText(static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino));
}

std::string TIFFScript(const TCommandLine& Dcraw, const std::string& RawPath, const std::string& CopyPath,
                       const std::string& FolderId) {
    const std::string folder = ExtractFileDir(RawPath).empty() ? std::string(".") : ExtractFileDir(RawPath);
    const std::string name = ExtractFileName(IntermediateTIFFPath(RawPath));
    const std::string intermediate = QuoteForSh("./" + name);
    std::string s = kHeader;
    s += "echo\n";
    s += Announce(RawPath, "TIFF");
    // A folder swapped in under the name before the shell got there is not
    // the step's: its files are somebody else's.
    s += "cd -P -- " + QuoteForSh(folder) + " || exit\n";
    s += "if [ \"$(stat -c %d:%i .)\" != " + QuoteForSh(FolderId) + " ]; then\n";
    s += "  printf '%s\\n' " + QuoteForSh("The folder " + folder + " is no longer the one the conversion began in.") +
         " >&2\n";
    s += "  exit " + std::to_string(kFolderReplacedStatus) + "\n";
    s += "fi\n";
    s += Dcraw.ShellText() + " || exit\n";
    // A link (to the RAW file, or anything else) is not the converter's to copy or remove.
    s += "if [ -h " + intermediate + " ] || { [ -e " + intermediate + " ] && { [ ! -f " + intermediate +
         " ] || [ \"$(stat -c %h -- " + intermediate + ")\" != 1 ]; }; }; then\n";
    s += "  printf '%s\\n' " + QuoteForSh(name + " is not a plain file of its own; it is left as it is.") + " >&2\n";
    s += "  exit " + std::to_string(kNotConvertersFileStatus) + "\n";
    s += "fi\n";
    // noclobber: the copy creates its target and never writes into a file that
    // is there (the run clears older outputs itself).
    s += "set -C\n";
    s += "cat -- " + intermediate + " > " + QuoteForSh(CopyPath) + " || exit\n";
    s += "rm -f -- " + intermediate + "\n";
    s += kClearScreen;
    s += "echo\n";
    s += "echo 'Conversion to TIFF done.'\n";
    s += "echo\n";
    return s;
}

std::string DNGScript(const TCommandLine& DNGConverter, const std::string& RawPath) {
    std::string s = kHeader;
    s += "echo\n";
    s += Announce(RawPath, "DNG");
    s += DNGConverter.ShellText() + " || exit\n";
    s += kClearScreen;
    s += "echo\n";
    s += "echo\n";
    return s;
}

void WriteScript(const std::string& Path, const std::string& Text) {
    auto fail = [&](int err) { throw EInOutError("Cannot write " + Path + ": " + std::strerror(err)); };
    int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) fail(errno);
    size_t done = 0;
    while (done < Text.size()) {
        ssize_t n = ::write(fd, Text.data() + done, Text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int err = n < 0 ? errno : EIO;
            ::close(fd);
            fail(err);
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) fail(errno);
}

} // namespace tess
