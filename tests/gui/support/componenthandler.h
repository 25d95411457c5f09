// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/source/fobject.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <ostream>
#include <vector>

namespace ZembrelTest {

using namespace Steinberg;
using namespace Steinberg::Vst;

// One call that reached the host's component handler.
struct Edit {
  enum Kind { begin, perform, end };
  Kind kind;
  ParamID id;
  ParamValue value; // perform only

  bool operator==(const Edit& other) const
  {
    return kind == other.kind && id == other.id && (kind != perform || value == other.value);
  }
};
std::ostream& operator<<(std::ostream& out, const Edit& edit);

inline Edit beginOf(ParamID id) { return {Edit::begin, id, 0}; }
inline Edit performOf(ParamID id, ParamValue value) { return {Edit::perform, id, value}; }
inline Edit endOf(ParamID id) { return {Edit::end, id, 0}; }

// A host's component handler that records every edit. It offers
// IComponentHandler3 (the host's context menu for a parameter) only when
// constructed with offersContextMenu.
class RecordingComponentHandler : public IComponentHandler, public IComponentHandler3, public FObject {
public:
  struct MenuRequest {
    IPlugView* view;
    bool withParameter;
    ParamID id;
  };
  struct Popup {
    UCoord x, y;
  };

  explicit RecordingComponentHandler(bool offersContextMenu = false) : offersContextMenu(offersContextMenu) {}

  tresult PLUGIN_API beginEdit(ParamID id) override;
  tresult PLUGIN_API performEdit(ParamID id, ParamValue valueNormalized) override;
  tresult PLUGIN_API endEdit(ParamID id) override;
  tresult PLUGIN_API restartComponent(int32 flags) override;
  IContextMenu* PLUGIN_API createContextMenu(IPlugView* plugView, const ParamID* paramID) override;

  // When false, createContextMenu answers null like a host without menus.
  bool givesMenus = true;

  std::vector<Edit> edits;
  std::vector<MenuRequest> menuRequests;
  std::vector<Popup> popups;
  int menusAlive = 0; // context menus created and not yet released

  void clear();

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  REFCOUNT_METHODS(FObject)

private:
  bool offersContextMenu;
};

} // namespace ZembrelTest
