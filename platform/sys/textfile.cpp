#include "platform/sys/textfile.h"

#include "platform/sys/exception.h"
#include "platform/sys/sysutils.h"

#include <cerrno>

namespace tess {

namespace {
// File not open, or open the wrong way: the class library's codes 103 and 104/105.
[[noreturn]] void NotOpen(int code) { throw EInOutError("I/O error " + std::to_string(code), code); }

void Open(TTextFile& F, std::FILE*& file, bool& writing, const char* mode, bool forWriting) {
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
    if (F.FileName.empty()) RaiseInOutError(ENOENT);
    file = std::fopen(F.FileName.c_str(), mode);
    if (!file) {
        int err = errno;
        // A missing folder is a bad name; a missing file in a folder that exists is not found.
        std::string dir = ExtractFileDir(F.FileName);
        if (err == ENOENT && !dir.empty() && !DirectoryExists(dir)) err = ENOTDIR;
        RaiseInOutError(err);
    }
    writing = forWriting;
}
} // namespace

TTextFile::~TTextFile() {
    if (FFile) std::fclose(FFile);
}

void AssignFile(TTextFile& F, const std::string& FileName) { F.FileName = FileName; }

void Rewrite(TTextFile& F) { Open(F, F.FFile, F.FWriting, "wbe", true); }

void Append(TTextFile& F) {
    // Appending needs the file to be there already.
    std::FILE* probe = F.FileName.empty() ? nullptr : std::fopen(F.FileName.c_str(), "rbe");
    if (!probe) RaiseInOutError(F.FileName.empty() ? ENOENT : errno);
    std::fclose(probe);
    Open(F, F.FFile, F.FWriting, "abe", true);
}

void Reset(TTextFile& F) { Open(F, F.FFile, F.FWriting, "rbe", false); }

void Write(TTextFile& F, std::string_view S) {
    if (!F.FFile) NotOpen(103);
    if (!F.FWriting) NotOpen(105);
    if (!S.empty() && std::fwrite(S.data(), 1, S.size(), F.FFile) != S.size()) RaiseInOutError(errno ? errno : EIO);
}

void Writeln(TTextFile& F, std::string_view S) {
    Write(F, S);
    Write(F, F.LineBreak);
}

bool ReadLn(TTextFile& F, std::string& S) {
    if (!F.FFile) NotOpen(103);
    if (F.FWriting) NotOpen(104);
    S.clear();
    int c = std::fgetc(F.FFile);
    if (c == EOF) {
        if (std::ferror(F.FFile)) RaiseInOutError(errno ? errno : EIO);
        return false;
    }
    while (c != EOF && c != '\n' && c != '\r') {
        S += static_cast<char>(c);
        c = std::fgetc(F.FFile);
    }
    if (c == '\r') {
        int next = std::fgetc(F.FFile);
        if (next != '\n' && next != EOF) std::ungetc(next, F.FFile);
    }
    if (std::ferror(F.FFile)) RaiseInOutError(errno ? errno : EIO);
    return true;
}

bool Eof(TTextFile& F) {
    if (!F.FFile) NotOpen(103);
    if (F.FWriting) return true;
    int c = std::fgetc(F.FFile);
    if (c == EOF) return true;
    std::ungetc(c, F.FFile);
    return false;
}

void Flush(TTextFile& F) {
    if (!F.FFile) NotOpen(103);
    if (std::fflush(F.FFile) != 0) RaiseInOutError(errno);
}

void CloseFile(TTextFile& F) {
    if (!F.FFile) NotOpen(103);
    std::FILE* f = F.FFile;
    F.FFile = nullptr;
    // A full disk often shows only when the buffer goes out.
    bool failed = std::ferror(f) != 0;
    errno = 0;
    if (std::fclose(f) != 0 || failed) RaiseInOutError(errno ? errno : EIO);
}

} // namespace tess
