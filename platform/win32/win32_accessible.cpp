// What screen readers see of the window. The system names every menu entry by its caption,
// which says nothing for an entry that shows a bare number; an entry with an accessible name
// is called by it, and its caption is read as its value. The playfield, drawn straight on
// the window, is the window's client area. Both are annotations on the system's own
// accessible objects (Active Accessibility's dynamic annotation); where the system has no
// annotation service, the names are simply not given.
#include "native.h"

// Defines the service's class and property ids in this file, as the system's header asks.
#include <initguid.h>

#include <oleacc.h>

namespace torvimo {

namespace {

// The annotation service, made when a name is first given and kept until COM ends.
IAccPropServices *service = nullptr;

IAccPropServices *annotationService()
{
    if (!service &&
        FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, reinterpret_cast<void **>(&service))))
        service = nullptr;
    return service;
}

} // namespace

namespace win32 {

void AnnotateMenuEntry(HMENU menu, UINT id, const std::string &name, const std::string &caption)
{
    IAccPropServices *const annotations = annotationService();
    if (!annotations)
        return;
    const MSAAPROPID props[] = {PROPID_ACC_NAME, PROPID_ACC_VALUE};
    if (name.empty()) {
        annotations->ClearHmenuProps(menu, id, props, 2);
        return;
    }
    annotations->SetHmenuPropStr(menu, id, PROPID_ACC_NAME, Wide(name).c_str());
    annotations->SetHmenuPropStr(menu, id, PROPID_ACC_VALUE, Wide(SpokenCaption(caption)).c_str());
}

void AnnotateClientArea(HWND window, const std::string &name)
{
    IAccPropServices *const annotations = annotationService();
    if (!annotations)
        return;
    if (name.empty()) {
        const MSAAPROPID props[] = {PROPID_ACC_NAME};
        annotations->ClearHwndProps(window, OBJID_CLIENT, CHILDID_SELF, props, 1);
        return;
    }
    annotations->SetHwndPropStr(window, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_NAME,
                                Wide(name).c_str());
}

void EndAnnotations()
{
    if (service)
        service->Release();
    service = nullptr;
}

} // namespace win32

} // namespace torvimo
