#pragma once
// What the file controls show, without windows: the names of a folder that
// match a mask of several patterns, the path and subfolders a folder list
// shows, and the mount points that stand in for drives.
//
// Drives. A drive is a mounted file system, read from the mount table
// (/proc/self/mounts). Pseudo file systems (proc, sysfs, cgroup, ...) and
// mounts under /proc, /sys, /dev, /run (except /run/media) and /snap are left
// out, and so is a mount point that is not a folder (a file bound over
// another). Each drive gets a letter the way a user of drive letters expects
// the system drive to be called: "/" is always drive "c" and comes first;
// the other mount points follow in path order as "d", "e", ... up to "z"
// (further ones get no letter and are not listed). Letters therefore move
// when file systems are mounted or unmounted, as drive letters do. A drive
// list shows an entry as "c: /", "d: /home": the letter and the mount point.
// The drive of a path is the drive whose mount point is the longest leading
// part of it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

// Kinds of entry a file list shows; the first six are the file attribute
// bits, ftNormal takes every entry the others leave out.
enum TFileAttr : uint32_t {
    ftReadOnly = 0x01,
    ftHidden = 0x02,
    ftSystem = 0x04,
    ftVolumeID = 0x08,
    ftDirectory = 0x10,
    ftArchive = 0x20,
    ftNormal = 0x80,
};
using TFileType = uint32_t;

// The patterns of a mask such as "*.cr2;*.nef": split at ";", blanks around a
// pattern dropped, empty patterns skipped.
std::vector<std::string> SplitMask(std::string_view Mask);
// Whether a name holds "*" or "?", so that it is a mask rather than a name.
bool HasWildcards(std::string_view Name);

struct TFileEntry {
    std::string Name;
    int Attr = 0; // faReadOnly, faHidden, faDirectory, ... of the entry
    bool IsDirectory() const;
};

// Name order as a person reads it: letters compared case folded, a run of
// digits by its number ("img2" before "img10"); <0, 0 or >0.
int NaturalCompareText(std::string_view A, std::string_view B);
// NaturalCompareText, with names that it finds equal ("a.CR2", "a.cr2";
// "x01", "x1") put in byte order, so that every folder lists in one order.
bool NaturalNameLess(const std::string& A, const std::string& B);

// Calls Add for every entry of Folder that matches Mask and FileType, in
// NaturalNameLess order whatever the order of the mask's patterns; a name
// matching several patterns comes once. Patterns match case-insensitively.
// Hidden (dot) entries come only with ftHidden, folders only with ftDirectory
// ("." never, ".." except in "/"), other entries when FileType holds ftNormal
// or shares an attribute with them. A folder that cannot be read gives nothing.
void ForEachFile(const std::string& Folder, std::string_view Mask, TFileType FileType,
                 const std::function<void(const TFileEntry&)>& Add);
std::vector<TFileEntry> ListFiles(const std::string& Folder, std::string_view Mask, TFileType FileType);

// A folder path as a folder list takes it: absolute (relative ones against the
// current folder), "." and ".." resolved by text, no trailing "/" but for "/".
std::string NormalizeFolder(std::string_view Folder);
// The folders a folder list opens on the way to Folder: "/" and then each
// name of the path; the last is Folder's own name.
std::vector<std::string> SplitFolderPath(const std::string& Folder);
// The path of the first Count entries of SplitFolderPath.
std::string JoinFolderPath(const std::vector<std::string>& Parts, size_t Count);
// The subfolders of Folder (hidden ones left out), in NaturalNameLess order;
// empty when Folder cannot be read.
std::vector<std::string> ListSubfolders(const std::string& Folder);

enum class TDriveType { dtUnknown, dtNoDrive, dtFloppy, dtFixed, dtNetwork, dtCDROM, dtRAM };

struct TMountPoint {
    char Letter = 0;    // lower case; 0 when the drive has no letter
    std::string Root;   // the mount point
    std::string Source; // the device or remote name
    std::string FsType;
    TDriveType Type = TDriveType::dtFixed;
    std::string Label; // the volume's label, empty when it has none
};

// The drives of a mount table's text (the format of /proc/self/mounts). IsFolder
// tells whether a mount point is a folder; the default asks the file system.
// Labels come from LabelFolder (udev's links by label).
std::vector<TMountPoint> ParseMountTable(std::string_view Text,
                                         const std::function<bool(const std::string&)>& IsFolder = {},
                                         const std::string& LabelFolder = "/dev/disk/by-label");
// The drives of this process's mount table; "/" alone when it cannot be read.
std::vector<TMountPoint> ReadMountPoints(const std::string& MountTable = "/proc/self/mounts");
// The drive whose mount point holds Path; "/" ("c") when none does.
const TMountPoint* DriveOfPath(const std::vector<TMountPoint>& Drives, const std::string& Path);
const TMountPoint* DriveOfLetter(const std::vector<TMountPoint>& Drives, char Letter);

} // namespace tess
