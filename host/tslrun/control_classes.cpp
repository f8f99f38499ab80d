#include "host/tslrun/control_classes.h"

#include <array>

namespace tsl {
namespace {

struct ClassEntry {
    ClassCode code;
    const char* name;
};

constexpr std::array kClasses{
    ClassEntry{ClassCode::Panel, "TslPanel"},
    ClassEntry{ClassCode::Frame, "TslFrame"},
    ClassEntry{ClassCode::None, "TslSpacer"},
    ClassEntry{ClassCode::PushButton, "TslPushButton"},
    ClassEntry{ClassCode::PictureButton, "TslPictureButton"},
    ClassEntry{ClassCode::RadioButton, "TslRadioButton"},
    ClassEntry{ClassCode::Text, "TslText"},
    ClassEntry{ClassCode::Swatch, "TslSwatch"},
    ClassEntry{ClassCode::Slider, "TslSlider"},
};

}  // namespace

const char* windowClassName(ClassCode code)
{
    for (const auto& entry : kClasses)
        if (entry.code == code) return entry.name;
    return nullptr;
}

void registerControlClasses()
{
    static bool registered = false;
    if (registered) return;
    for (const auto& entry : kClasses) {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = entry.name;
        wc.hbrBackground = entry.code == ClassCode::Panel ? static_cast<HBRUSH>(COLOR_BTNFACE + 1) : 0;
        RegisterClass(&wc);
    }
    registered = true;
}

}  // namespace tsl
