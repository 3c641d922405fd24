#pragma once
// Every modal prompt of the program (message boxes, file, colour and print dialogs) goes
// through this interface, so GUI tests answer them by script instead of blocking.

#include <QColor>
#include <QIdentityProxyModel>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

class QPrinter;
class QWidget;

class Prompt_service {
 public:
  enum class Answer { ok, yes, no, cancel };
  enum class Kind { error, warning, information };

  struct File_dialog {
    QString title;
    QStringList filters;     // "Файлы приложения (*.ngd)", "Все файлы (*.*)"
    int filter_index = 0;    // 0-based entry selected at start
    QString default_suffix;  // without the dot
    // The default suffix while filter entry i is chosen, where entry i is not empty.
    QStringList filter_suffixes;
    bool confirm_overwrite = true;
    QString directory;  // where the dialog starts
  };

  // The progress of long work, shown while the object lives.
  class Progress_box {
   public:
    virtual ~Progress_box() = default;
    // `done` of `total`; keeps the window responsive. False once the user cancelled.
    virtual bool update(std::uint64_t done, std::uint64_t total) = 0;
  };

  virtual ~Prompt_service() = default;

  // Error box with the single button OK.
  virtual void error(QWidget* parent, const QString& text) = 0;
  // Plain message box with OK.
  virtual void message(QWidget* parent, const QString& text) = 0;
  // Warning box with Yes and No (or Yes, No and Cancel); returns the button pressed.
  virtual Answer question(QWidget* parent, const QString& text, bool with_cancel = false) = 0;
  // Chosen file or nothing when cancelled.
  virtual std::optional<QString> open_file(QWidget* parent, const File_dialog& d) = 0;
  virtual std::optional<QString> save_file(QWidget* parent, const File_dialog& d) = 0;
  // The colour dialog, starting at `initial`.
  virtual std::optional<QColor> color(QWidget* parent, const QColor& initial) = 0;
  // Lets the user set the printer up; false when cancelled. A print to a file is offered in
  // `folder` (the folder of the last file chosen), where it is not empty.
  virtual bool print_setup(QWidget* parent, QPrinter& printer, const QString& folder) = 0;
  // A modal progress dialog with `title`, `text` and the button "Отмена", shown only once the
  // work has taken more than half a second.
  virtual std::unique_ptr<Progress_box> progress(QWidget* parent, const QString& title,
                                                 const QString& text) = 0;
};

// The real dialogs.
class Qt_prompt_service : public Prompt_service {
 public:
  void error(QWidget* parent, const QString& text) override;
  void message(QWidget* parent, const QString& text) override;
  Answer question(QWidget* parent, const QString& text, bool with_cancel) override;
  std::optional<QString> open_file(QWidget* parent, const File_dialog& d) override;
  std::optional<QString> save_file(QWidget* parent, const File_dialog& d) override;
  std::optional<QColor> color(QWidget* parent, const QColor& initial) override;
  bool print_setup(QWidget* parent, QPrinter& printer, const QString& folder) override;
  std::unique_ptr<Progress_box> progress(QWidget* parent, const QString& title,
                                         const QString& text) override;
};

// The file dialogs' sizes and dates in Russian: Qt's file model writes them in the system's
// locale, which is English under the C locale.
class Russian_file_details : public QIdentityProxyModel {
  Q_OBJECT

 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override;
};

// The program's message box: the title, the icon, the buttons, and the close button only on its
// border.
std::unique_ptr<QMessageBox> make_message_box(QWidget* parent, QMessageBox::Icon icon,
                                              const QString& title, const QString& text,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton default_button);
