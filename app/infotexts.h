#pragma once
// The main window's fixed texts: what each "Info" button explains, the question
// asked when the DNG converter is missing, and the web addresses they name.
// The converter's page and the two articles are real public addresses; the
// update check's are placeholders until the program has a site of its own.

#include "platform/sys/loadrefusal.h"

#include <array>
#include <string>
#include <string_view>

namespace tess {

// Where the DNG converter's maker offers it for download, and the two
// encyclopedia articles the checksum text points to. The texts below spell
// them out; a test holds them to these.
inline constexpr std::string_view kConverterMakerURL =
    "https://helpx.adobe.com/camera-raw/using/adobe-dng-converter.html";
inline constexpr std::string_view kFileVerificationURL = "https://en.wikipedia.org/wiki/File_verification";
inline constexpr std::string_view kChecksumURL = "https://en.wikipedia.org/wiki/Checksum";
// The update-information file the update check reads, and the release page.
inline constexpr std::string_view kUpdateInfoURL = "https://updates.example.org/tessarine/update.txt";
inline constexpr std::string_view kSoftwareURL = "https://updates.example.org/tessarine/";
// The running release, as the update check compares it (by date).
inline constexpr std::string_view kVersionNumber = "0.9.1.4";
inline constexpr std::string_view kVersionDate = "10/22/2012";

// Asked once per start when the DNG converter is missing; Yes opens the settings.
inline constexpr std::string_view kConverterNotFoundQuestion =
    "Adobe DNG Converter NOT found on this computer. Due to licencing issues, you need to install it separately. "
    "It is required by the Tessarine in order for the DNG conversion to work. Please download it from "
    "https://helpx.adobe.com/camera-raw/using/adobe-dng-converter.html website before attempting processing to DNG "
    "format.\r\n\n"
    "If ADC is already installed on this computer, do you want to find it now?";

inline constexpr std::string_view kResetQuestion = "Do you want to reset all options to default?";

// The label under the view for a file the image library refused to open: a
// part of the library's reason, and what it means for the file in the words of
// the person who picked it. The first row whose part the reason holds gives
// the text; the load meter tells its own refusals for cost; the library's own
// words stay in the label's hint. "Damaged" is for data that contradict
// themselves, never for a file that only costs more than Tessarine allows.
struct TRefusalText {
    std::string_view Cause;
    std::string_view Text;
};

inline constexpr std::string_view kTooLargeText = "the picture is larger than Tessarine can open.";
inline constexpr std::string_view kClaimsMoreText =
    "the file claims a far larger picture than it holds; it may be damaged or unsafe.";
inline constexpr std::string_view kCutShortText = "the file ends before its picture does; it may be damaged.";
inline constexpr std::string_view kTooComplexText = "the file is too large or too complex to open here.";

inline constexpr std::array<TRefusalText, 17> kRefusalTexts = {{
    {"pixel limit", kTooLargeText},
    {"larger than allowed", kTooLargeText},
    {"image too large", kTooLargeText},
    {"beyond the largest image", kTooLargeText},
    {"can fill", kClaimsMoreText},
    {"than its data", kClaimsMoreText},
    {"than their data", kClaimsMoreText},
    {"file's data", kClaimsMoreText},
    {"cut short", kCutShortText},
    {"too little data", kCutShortText},
    {"past the end", kCutShortText},
    {"beyond the end", kCutShortText},
    {"more drawing", kTooComplexText},
    {"more memory than", kTooComplexText},
    {"no memory for", kTooComplexText},
    {"cost more than", kTooComplexText},
    {"load was refused", kTooComplexText},
}};

// The plain words for a reason of the image library; empty when it is no refusal.
inline std::string_view RefusalText(std::string_view Reason) {
    for (const TRefusalText& r : kRefusalTexts)
        if (Reason.find(r.Cause) != std::string_view::npos) return r.Text;
    if (RDLoadRefusedForCost(std::string(Reason).c_str())) return kTooComplexText;
    return {};
}

// One "Info" button: its component name and the text it shows.
struct TInfoText {
    std::string_view Button;
    std::string_view Text;
};

inline constexpr std::array<TInfoText, 14> kInfoTexts = {{
    {"KitGlassButton6", "Brightness adjustment of the resulting TIFF."},
    {"KitGlassButton2", "When 'Camera' is checked, Tessarine uses white balance from the camera (if available)\r\n\n"
                        "With 'Auto' option, the white balance is calculated by averaging the entire image."},
    {"KitGlassButton3",
     "24-bit option results in RGB, 8-bit per channel image with gamma. 48-bit is linear 16 bits per channel"},
    {"KitGlassButton1", "This option allows assigning different color spaces (ICC profiles) to the image.\r\n\n"
                        "NOTE: Not all of this options will work when 48-bit output is selected"},
    {"KitGlassButton5", "Different Gamma may work better for some images or display options. Linear option often "
                        "would produce strange results in 24-bit images. (It is default in 48-bit)."},
    {"KitGlassButton4",
     "Highlights.\r\n\n"
     "    * Clip All - Clips all highlights to solid white (default).\r\n\n"
     "    * Leave Unclipped - Leave highlights unclipped in various shades of pink.\r\n\n"
     "    * Blend -  Blends clipped and unclipped values together for a gradual fade to white.\r\n\n"
     "    * Rebuild options 1 to 9 - Reconstruct highlights. Low numbers favour whites, high numbers favour "
     "colours.\r\n\n"
     "NOTE: 'Rebuild 5' is a good compromise."},
    {"ColMatrixInfoBtn", "If activated, this option allows using color matrix from the camera metadata.\r\n\n"
                         "NOTE: It works only with Olympus, Leaf and Phase One cameras."},
    {"KitGlassButton7",
     "Uncompressed option is safer from the archival point of view. Lossless compression saves disk space."},
    {"KitGlassButton8",
     "'Raw DNG': Most common type of DNG, containing the raw image data plus added-value metadata. Almost all "
     "software that support DNG, support at least this variety.\r\n\n"
     "'Linear DNG': Less common DNG, containing RGB (and other) image data arranged in a rectilinear format. This "
     "option may support unusual sensor configurations."},
    {"KitGlassButton10", "Sets the size of JPEG thumbnail that is stored within the DNG file. 'No JPEG' option, of "
                         "course doesn't store a thumbnail."},
    {"KitGlassButton11", "If checked, this option additionally stores the original RAW camera file within the DNG. "
                         "It is the safest option for long-term archiving."},
    {"KitGlassButton9",
     "DNG Backward Compability 1.1 option should be used if resulting DNG images are going to be opened by older "
     "software.\r\n\n"
     "The Adobe Camera Raw option is useful if you are using older versions of ACR for opening of DNG images. It "
     "may result in production of inferior images if you use earlier versions, however."},
    {"KitGlassButton12",
     "Checksums are a mechanism to help verifying if the stored image files were not corrupted (changed). "
     "Tessarine produces so called hashes for the files (MD5). Read more at "
     "https://en.wikipedia.org/wiki/File_verification or "
     "https://en.wikipedia.org/wiki/Checksum.\r\n\n"
     "'Show Processing Details' opens a console that displays processing information for dcraw engine and DNG "
     "Converter."},
    {"KitGlassButton13",
     "If DNG option is unavailable, please use the Setup button to specify the Adobe DNG Converter path. You'd need "
     "the converter for DNG conversion to work.\r\n\n"
     "NOTE: Due to licensing issues, Adobe DNG Converter needs to be downloaded separately from "
     "https://helpx.adobe.com/camera-raw/using/adobe-dng-converter.html website."},
}};

} // namespace tess
