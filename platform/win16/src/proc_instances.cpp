// Procedure instances: with one flat address space the procedure itself is
// callable, so an instance is the same pointer, counted while it lives.
#include <utility>

#include "platform/win16/src/world.h"

using namespace win16::detail;

FARPROC MakeProcInstance(FARPROC lpProc, HINSTANCE hInstance)
{
    World& w = world();
    if (std::exchange(w.failNextProcInstance, false) || lpProc == nullptr) return nullptr;
    w.procInstances.emplace(lpProc, hInstance);
    return lpProc;
}

void FreeProcInstance(FARPROC lpProc)
{
    auto& live = world().procInstances;
    if (auto it = live.find(lpProc); it != live.end()) live.erase(it);
}

namespace win16 {

int liveProcInstances()
{
    return static_cast<int>(world().procInstances.size());
}
void failNextMakeProcInstance()
{
    world().failNextProcInstance = true;
}

}  // namespace win16
