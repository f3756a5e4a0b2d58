#include "ui/controls/packclasses.h"

#include "platform/classlib/streaming.h"
#include "ui/controls/dirlistex.h"
#include "ui/controls/drivecomboex.h"
#include "ui/controls/filelistex.h"
#include "ui/controls/gdippicture.h"
#include "ui/controls/htmllabel.h"
#include "ui/controls/kitcombo.h"
#include "ui/controls/kitdirectoryedit.h"
#include "ui/controls/kitfilenameedit.h"
#include "ui/controls/kitglassbutton.h"
#include "ui/controls/kitgroupbox.h"
#include "ui/controls/kitofficecheckbox.h"
#include "ui/controls/kitofficeradiobutton.h"
#include "ui/controls/kitofficeradiogroup.h"
#include "ui/controls/kitpanel.h"
#include "ui/controls/kitpanelgroup.h"
#include "ui/controls/kitpanelstyler.h"
#include "ui/controls/kitprogressbar.h"
#include "ui/controls/kitreflectionlabel.h"
#include "ui/controls/kitsmoothpanel.h"
#include "ui/controls/kitsplitter.h"
#include "ui/controls/kittrackbar.h"
#include "ui/controls/lucombo.h"
#include "ui/html/htmlpicture.h"

namespace tess {

namespace {

struct TPackClass {
    const char* Name;
    TComponent* (*Create)(TComponent* Owner);
};

template <class T>
TComponent* Make(TComponent* Owner) {
    return new T(Owner);
}

// The components a window of the pack can store; a row's name is the class
// name the writer records.
constexpr TPackClass kPackClasses[] = {
    {"THTMLTextLabel", Make<htmllabel::THTMLTextLabel>},
    {"TPictureContainer", Make<html::TPictureContainer>},
    {"TGDIPPictureContainer", Make<TGDIPPictureContainer>},
    {"TKitPanel", Make<TKitPanel>},
    {"TKitPanelGroup", Make<TKitPanelGroup>},
    {"TKitPanelStyler", Make<TKitPanelStyler>},
    {"TKitSmoothPanel", Make<TKitSmoothPanel>},
    {"TKitGlassButton", Make<kitglass::TKitGlassButton>},
    {"TKitReflectionLabel", Make<kitreflection::TKitReflectionLabel>},
    {"TKitGroupBox", Make<TKitGroupBox>},
    {"TKitOfficeCheckBox", Make<TKitOfficeCheckBox>},
    {"TKitOfficeRadioButton", Make<TKitOfficeRadioButton>},
    {"TKitOfficeRadioGroup", Make<TKitOfficeRadioGroup>},
    {"TKitProgressBar", Make<TKitProgressBar>},
    {"TKitSplitter", Make<TKitSplitter>},
    {"TKitEdit", Make<kitedit::TKitEdit>},
    {"TKitEditBtn", Make<kitedit::TKitEditBtn>},
    {"TKitDirectoryEdit", Make<kitedit::TKitDirectoryEdit>},
    {"TKitFileNameEdit", Make<kitedit::TKitFileNameEdit>},
    {"TKitComboBox", Make<kitcombo::TKitComboBox>},
    {"TLUCombo", Make<lucombo::TLUCombo>},
    {"TFileListBoxEx", Make<TFileListBoxEx>},
    {"TDirectoryListBoxEx", Make<TDirectoryListBoxEx>},
    {"TDriveComboBoxEx", Make<TDriveComboBoxEx>},
    {"TKitTrackBar", Make<kittrackbar::TKitTrackBar>},
};

} // namespace

void RegisterPackClasses() {
    for (const TPackClass& c : kPackClasses) RegisterComponentClass(c.Name, c.Create);
}

std::vector<std::string> PackClassNames() {
    std::vector<std::string> names;
    for (const TPackClass& c : kPackClasses) names.emplace_back(c.Name);
    return names;
}

} // namespace tess
