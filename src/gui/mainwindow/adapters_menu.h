#pragma once
// The adapters the program recognises (vendor "KALVOS", product name in the [Adapters] list),
// their radio entries in the drop-down menu of "Адаптеры", and the connection of the adapter
// link to one of them: picked by the user, or by itself when the adapter used last arrives.
// GUI thread only; the controller delivers its events there.

#include <QObject>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/adapter/hid_device.h"
#include "core/settings/app_settings.h"

class Log;
class Net_adapter;
class QAction;
class QActionGroup;
class QMenu;

class Adapters_menu : public QObject {
  Q_OBJECT

 public:
  struct Hooks {
    std::function<void()> show_connected;     // after an adapter was attached
    std::function<void()> show_disconnected;  // before the connected one is detached
    // A KALVOS device whose product name is in no [Adapters] key: asked once per product name
    // in a run (its display and product names given); true adds the product name to the list,
    // and the hook keeps it.
    std::function<bool(const std::u16string& display_name, const std::u16string& product)>
        accept_unlisted;
  };

  // The controller, link, log, settings and menu outlive this object.
  Adapters_menu(Hid_controller& controller, Net_adapter& link, Log& log,
                const App_settings& settings, QMenu& menu, Hooks hooks);
  ~Adapters_menu() override;

  void set_product_names(std::vector<std::u16string> names) { product_names_ = std::move(names); }
  const std::vector<std::u16string>& product_names() const { return product_names_; }
  void set_last_adapter(std::u16string name) { last_adapter_ = std::move(name); }
  const std::u16string& last_adapter() const { return last_adapter_; }

  void HidControllerArrival(Hid_device* device);
  void HidControllerRemoval(Hid_device* device);
  // The handler of a menu entry; also used for the automatic connection.
  void select_adapter(QAction* entry);
  void rebuild_adapter_menu();

  // Display name of the connected adapter; empty when none is connected.
  std::u16string connected_name() const;
  bool connected() const;
  const std::map<Hid_device*, std::u16string>& adapter_names() const { return adapter_names_; }
  // The menu entry of a device, or null.
  QAction* entry_of(Hid_device* device) const;

 private:
  Hid_controller& controller_;
  Net_adapter& link_;
  Log& log_;
  const App_settings& settings_;
  QMenu& menu_;
  QActionGroup* group_;
  Hooks hooks_;
  std::vector<std::u16string> product_names_;
  std::u16string last_adapter_ = u"none";
  std::map<Hid_device*, std::u16string> adapter_names_;
  std::vector<std::u16string> asked_;  // product names asked about in this run
  bool accepted_now(const Hid_device& device);
};
