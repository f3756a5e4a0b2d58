#include "platform/window/stdclasses/stdclasses.h"

#include "platform/window/stdclasses/comboboxclass.h"
#include "platform/window/stdclasses/editclass.h"
#include "platform/window/stdclasses/listboxclass.h"

namespace tess {

namespace {

constexpr TStandardClass StandardClasses[] = {
    {"edit", &RegisterEditClass},
    {"listbox", &RegisterListBoxClass},
    {"combobox", &RegisterComboBoxClass},
    {"combolbox", &RegisterComboLBoxClass},
};

} // namespace

const TStandardClass* FindStandardClass(std::string_view Key) {
    for (const TStandardClass& c : StandardClasses)
        if (c.Key == Key) return &c;
    return nullptr;
}

} // namespace tess
