#pragma once
// The data window: a form that shows and edits the current record of a data
// server. It is made from a dialog template like a dialog, but lives as a
// child window of the shell (an MDI child, mdi_child.h); made with another
// data window as its owner it is a sub-form of that window, a part of its
// form; with any other owner it is a top-level window of its own.
//
// The form: the template's controls sit on the window's surface (its
// canvas), which lies in a scrolling frame as large as the template's form;
// a smaller window scrolls it. The window's caption, style and place in the
// shell (or on the owner's surface) are the template's.
//
// The server: Use attaches one. The window becomes one of the server's
// clients (data_server.h) and hears of its moves and changes through
// Notify; every control whose name equals a field of the server is bound to
// that field (Control::LinkDF) and shows the current record. Before the
// record pointer moves (notification 2) the window writes what was typed
// into the controls to the server, and refuses the move when the server
// does not take it; after a move it shows the new record. A window attached
// while it is still being made (before a shared pointer holds it) becomes a
// client as soon as one does.
//
// Views: the form view (FORMVIEW) shows the form; the table view
// (BROWSEVIEW) shows the window's browser in its place, once one is set.
//
// Help: F1 while the focus is in the window comes to Dispatch as WM_HELP
// with the focused control; HelpRequest shows the help of the control's
// help context through the help display of the shell that owns the window
// (its property HELPDISPLAY, an object that answers SHOW with a context).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/data_server.h"
#include "platform/gui/control.h"
#include "platform/gui/dialog_template.h"
#include "platform/data/hyper_label.h"
#include "platform/gui/mdi_child.h"
#include "platform/gui/resource.h"

class QScrollArea;
class QStackedWidget;

namespace platform::gui {

// The names of the two views.
runtime::Symbol FormViewSymbol();    // FORMVIEW
runtime::Symbol BrowseViewSymbol();  // BROWSEVIEW

class DATAWINDOW : public MdiChildWindow {
 public:
  // A data window with the form of the template (a missing or malformed
  // template is a RuntimeError). `extra` is the form's own argument, kept
  // for the form classes.
  DATAWINDOW(runtime::Object* owner, const ResourceId& form, runtime::Value extra = {});
  // A data window with an empty form.
  explicit DATAWINDOW(runtime::Object* owner);
  ~DATAWINDOW() override;

  static runtime::ClassInfo& StaticClass();  // "DATAWINDOW"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  // --- form ---

  // The template of the form; null for an empty form.
  const DialogTemplate* Form() const { return form_.get(); }
  const runtime::Value& Extra() const { return extra_; }
  // The scrolling frame around the surface, and the surface the controls
  // sit on (the canvas).
  QWidget* Formframe() const;
  QWidget* Surface() const { return Canvas(); }
  // The control that has the focus in this window, or had it last; null
  // when none of its controls has had it.
  Control* CurrentControl() const;
  // Gives the control the focus.
  void SetCurrentControl(Control* control);
  // The window's own name and texts (its help context among them).
  const data::HyperLabel& GetHyperLabel() const { return hyperLabel_; }
  void SetHyperLabel(data::HyperLabel label) { hyperLabel_ = std::move(label); }

  // The sub-forms: the data windows made with this window as owner, in the
  // order they were made (those that are gone left out).
  std::vector<DATAWINDOW*> Subforms() const;

  // --- server ---

  const std::shared_ptr<data::DATASERVER>& Server() const { return server_; }
  // Attaches the server (see the top of this file), letting go of the one
  // attached before. Null only lets go. True when a server is attached.
  virtual bool Use(std::shared_ptr<data::DATASERVER> server);
  // Lets the server go: the window is no longer its client (a server that
  // closes with its last client closes now) and the controls bound to it
  // are unbound; they keep what they show.
  virtual void Unlink__();

  // A notification of the server (notification.h); the answer is a
  // logical. 2: writes the controls' changes (Gather__), false when the
  // server refused one; -1: shows the field named by the description again
  // (every field without one); 0: the server is closing: the window lets it
  // go without detaching (the server is going anyway); 3 to 7 and 10: shows
  // the record. Other codes change nothing. Answers true but for a refused
  // code 2.
  virtual runtime::Value Notify(int code, const runtime::Value& description = {});

  // Writes the value of every bound control that changed into the server;
  // false at the first one the server refused (its Status says why).
  bool Gather__();
  // Shows the current record in every bound control.
  void Scatter__();
  // Writes the controls' changes, then commits the server. False without a
  // server, when a change was refused, or when the commit failed.
  virtual bool Commit();

  // Drops what the window and its sub-forms hold for the current record
  // since the last commit: the controls forget what was typed, the server
  // reads the record again (its unwritten changes are dropped) and the
  // controls show it. Writes nothing. False without a server.
  virtual bool UndoAll();

  // Record moves through the server, which tells the window (false without
  // a server, or when the move was refused).
  bool GoTop();
  bool GoBottom();
  bool Skip(std::int64_t records = 1);
  bool SkipNext() { return Skip(1); }
  bool SkipPrevious() { return Skip(-1); }

  // Brings what the window shows up to date with the server: the form
  // view shows the current record again, the table view has its browser
  // read the server again. False without a server.
  virtual bool Update();

  // --- views ---

  // FORMVIEW or BROWSEVIEW.
  runtime::Symbol CurrentView() const { return view_; }
  void ViewForm();
  // Shows the browser in place of the form; nothing without a browser.
  void ViewTable();
  // The table view's browser; null when none is set. Setting one places its
  // widget in the table view (the window keeps it); null removes it and
  // shows the form.
  Window* Browser() const { return browser_.get(); }
  void SetBrowser(std::shared_ptr<Window> browser);

  // --- events ---

  // Shows the window (see MdiChildWindow); an attached server has it as a
  // client from now on.
  void Show(int showState = SW_SHOW) override;
  // WM_HELP: HelpRequest.
  long Dispatch(Event& event) override;
  // Shows the help of the event's help context, when it has one.
  virtual void HelpRequest(Event& event);
  // The help context of a help event: that of the control it names; empty
  // when it names none.
  static std::string HelpContext(const Event& event);

 protected:
  void BeforeDestroy() override;

 private:
  struct Widgets {
    QStackedWidget* stack = nullptr;
    QScrollArea* frame = nullptr;
    QWidget* surface = nullptr;
    QWidget* browserPage = nullptr;
  };
  DATAWINDOW(runtime::Object* owner, Widgets widgets, std::shared_ptr<const DialogTemplate> form, Module module,
             runtime::Value extra);
  static Widgets MakeWidgets();

  // Becomes the server's client when a shared pointer holds the window.
  void JoinServer();
  std::vector<Control*> BoundControls() const;
  void HelpKey();

  Widgets widgets_;
  std::shared_ptr<const DialogTemplate> form_;
  runtime::Value extra_;
  data::HyperLabel hyperLabel_;
  std::shared_ptr<data::DATASERVER> server_;
  bool joined_ = false;
  runtime::Symbol view_;
  std::shared_ptr<Window> browser_;
  std::vector<WindowRef> subforms_;
};

}  // namespace platform::gui
