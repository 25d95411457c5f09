// SPDX-License-Identifier: GPL-3.0-or-later
#include "componenthandler.h"

namespace ZembrelTest {

// Gives test failures a readable form: performOf(27, 0.5) prints as performEdit(27, 0.5), while
// begin and end leave out the value, which operator== ignores for them too.
std::ostream& operator<<(std::ostream& out, const Edit& edit)
{
  switch (edit.kind) {
    case Edit::begin: return out << "beginEdit(" << edit.id << ")";
    case Edit::perform: return out << "performEdit(" << edit.id << ", " << edit.value << ")";
    case Edit::end: return out << "endEdit(" << edit.id << ")";
  }
  return out;
}

namespace {

// A context menu without items of its own that tells its owner where it was
// popped up and when it is released.
class RecordingContextMenu : public IContextMenu, public FObject {
public:
  // The menu and its handler share menusAlive: the count rises here and falls in the destructor,
  // so a test sees a menu that was never released as a count above zero.
  explicit RecordingContextMenu(RecordingComponentHandler& owner) : owner(owner) { ++owner.menusAlive; }
  ~RecordingContextMenu() override { --owner.menusAlive; }

  int32 PLUGIN_API getItemCount() override { return 0; }
  tresult PLUGIN_API getItem(int32, Item&, IContextMenuTarget**) override { return kResultFalse; }
  tresult PLUGIN_API addItem(const Item&, IContextMenuTarget*) override { return kResultOk; }
  tresult PLUGIN_API removeItem(const Item&, IContextMenuTarget*) override { return kResultOk; }
  tresult PLUGIN_API popup(UCoord x, UCoord y) override
  {
    owner.popups.push_back({x, y});
    return kResultOk;
  }

  OBJ_METHODS(RecordingContextMenu, FObject)
  DEFINE_INTERFACES
  DEF_INTERFACE(IContextMenu)
  END_DEFINE_INTERFACES(FObject)
  REFCOUNT_METHODS(FObject)

private:
  // A plain reference that holds no count on the handler, so the handler must outlive its menus;
  // the destructor still writes to it.
  RecordingComponentHandler& owner;
};

} // namespace

tresult PLUGIN_API RecordingComponentHandler::beginEdit(ParamID id)
{
  edits.push_back(beginOf(id));
  return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::performEdit(ParamID id, ParamValue valueNormalized)
{
  edits.push_back(performOf(id, valueNormalized));
  return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::endEdit(ParamID id)
{
  edits.push_back(endOf(id));
  return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::restartComponent(int32) { return kResultOk; }

IContextMenu* PLUGIN_API RecordingComponentHandler::createContextMenu(IPlugView* plugView, const ParamID* paramID)
{
  // Recorded before givesMenus is looked at, so a refused request counts too. The id is copied out
  // of the pointer; a null pointer gives id 0, and withParameter tells that apart from a real
  // parameter 0.
  menuRequests.push_back({plugView, paramID != nullptr, paramID ? *paramID : 0});
  if (!givesMenus) return nullptr;
  // A new FObject starts with one reference, which passes to the caller; releasing it destroys the
  // menu and lowers menusAlive.
  return new RecordingContextMenu(*this);
}

// Forgets the recorded calls but leaves menusAlive alone, since menus handed out earlier may still
// be alive and will count themselves down.
void RecordingComponentHandler::clear()
{
  edits.clear();
  menuRequests.clear();
  popups.clear();
}

tresult PLUGIN_API RecordingComponentHandler::queryInterface(const TUID iid, void** obj)
{
  QUERY_INTERFACE(iid, obj, IComponentHandler::iid, IComponentHandler)
  if (offersContextMenu) {
    // The macro returns on a match. Without the offer the query falls through to FObject, which
    // does not know this interface, so the caller sees a host without context menus.
    QUERY_INTERFACE(iid, obj, IComponentHandler3::iid, IComponentHandler3)
  }
  return FObject::queryInterface(iid, obj);
}

} // namespace ZembrelTest
