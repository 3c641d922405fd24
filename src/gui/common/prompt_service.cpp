/*
 * Asks the user things through modal Qt dialogs: messages, questions, file names, colours, print
 * settings and progress. Message boxes go through make_message_box, and opening and saving share
 * run_file_dialog, which puts Russian_file_details between the file system model and the view. A
 * dismissed file or colour dialog comes back as nullopt. Progress differs in that the caller keeps
 * the box and must call update regularly during its work, because that is where the dialog gets
 * its events and the caller learns of a cancel.
 */
#include "gui/common/prompt_service.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QTimer>
#include <QTreeView>

#include "gui/common/dialog_font.h"
#include "gui/common/texts.h"

// Replaces only the displayed text of columns 1 to 3 (size, type, date); other roles and columns,
// or a source that is not a QFileSystemModel, keep what the source gives.
QVariant Russian_file_details::data(const QModelIndex& index, int role) const {
  const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
  if (role != Qt::DisplayRole || files == nullptr || index.column() < 1 || index.column() > 3)
    return QIdentityProxyModel::data(index, role);
  // The index belongs to this proxy, so it is mapped back before the file model is asked.
  const QFileInfo info = files->fileInfo(mapToSource(index));
  switch (index.column()) {
    case 1:
      return info.isDir() ? QString() : Rs::data_size(static_cast<std::uint64_t>(info.size()));
    case 2:
      // The type names of the desktop's MIME database come in the process's language; these
      // are the program's own, as a Russian file manager names a type it does not know.
      if (info.isDir()) return Rs::Folder_type;
      return info.suffix().isEmpty() ? Rs::File_type
                                     : Rs::File_type + QLatin1Char(' ') + info.suffix().toUpper();
    default:
      return QLocale(QLocale::Russian, QLocale::Russia)
          .toString(info.lastModified(), QLocale::ShortFormat);
  }
}

namespace {

// Runs the dialog for opening or saving and returns the first selected file, or nullopt when it
// was cancelled or nothing was selected.
std::optional<QString> run_file_dialog(QWidget* parent, const Prompt_service::File_dialog& d,
                                       bool save) {
  QFileDialog dlg(parent, d.title, d.directory);
  // The desktop's own dialog would speak the desktop's language; the program speaks Russian.
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  // The dialog is the proxy's parent and deletes it. A proxy works only with Qt's own dialog,
  // which the option above selects.
  dlg.setProxyModel(new Russian_file_details(&dlg));
  // Size, type and date whole (Qt's widths cut the Russian date at 1.5 scale); the name takes
  // the rest.
  if (auto* tree = dlg.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* header = tree->header();
    // Otherwise the last column would stretch as well and share the spare width with the name.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c) header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  }
  dlg.setNameFilters(d.filters);
  if (d.filter_index >= 0 && d.filter_index < d.filters.size())
    dlg.selectNameFilter(d.filters.at(d.filter_index));
  // The suffix stands at the same index as its filter. A filter that is not in the list, has no
  // entry or has an empty one gets the default suffix.
  const auto suffix_for = [&d](const QString& filter) {
    const qsizetype i = d.filters.indexOf(filter);
    if (i >= 0 && i < d.filter_suffixes.size() && !d.filter_suffixes.at(i).isEmpty())
      return d.filter_suffixes.at(i);
    return d.default_suffix;
  };
  // The starting filter was selected before the connection below exists, so its suffix is set here
  // directly; later changes come through the signal.
  dlg.setDefaultSuffix(suffix_for(dlg.selectedNameFilter()));
  QObject::connect(
      &dlg, &QFileDialog::filterSelected, &dlg,
      [&dlg, suffix_for](const QString& filter) { dlg.setDefaultSuffix(suffix_for(filter)); });
  dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (save && !d.confirm_overwrite) dlg.setOption(QFileDialog::DontConfirmOverwrite);
  dlg.setSizeGripEnabled(true);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
  return dlg.selectedFiles().first();
}

// Holds the dialog by value, so destroying the box also takes the dialog off the screen.
class Qt_progress_box : public Prompt_service::Progress_box {
 public:
  Qt_progress_box(QWidget* parent, const QString& title, const QString& text)
      : dlg_(text, Rs::Cancel, 0, steps, parent) {
    dlg_.setWindowTitle(title);
    set_close_only_border(&dlg_);
    // update processes events in the middle of the caller's work; modality keeps the user from
    // operating other windows meanwhile.
    dlg_.setWindowModality(Qt::ApplicationModal);
    dlg_.setMinimumDuration(500);
    // With auto close and auto reset on, reaching the maximum would reset and hide the dialog
    // while the caller may still be working.
    dlg_.setAutoClose(false);
    dlg_.setAutoReset(false);
    dlg_.setValue(0);  // starts the half second after which the dialog shows itself
  }

  // Returns false once the user has cancelled, and keeps doing so on later calls; stopping the
  // work is up to the caller.
  bool update(std::uint64_t done, std::uint64_t total) override {
    if (dlg_.wasCanceled()) return false;
    // The events every few hundredths of a second: often enough to feel live, seldom enough
    // to cost nothing beside the work.
    if (events_.isValid() && events_.elapsed() < 40) return true;
    // The timer is invalid until the first call, so that call is never skipped; from here the next
    // 40 ms are counted.
    events_.start();
    // Scaled to a thousand steps: 250 of 2000 gives 125. A count beyond the total stays at 1000,
    // and a total of zero shows 0 instead of dividing by it.
    dlg_.setValue(total == 0 ? 0 : static_cast<int>(std::min(done, total) * steps / total));
    // A click on Cancel is delivered here, which is why the flag is read again afterwards.
    QCoreApplication::processEvents();
    return !dlg_.wasCanceled();
  }

 private:
  static constexpr int steps = 1000;
  QProgressDialog dlg_;
  QElapsedTimer events_;
};

}  // namespace

// The caller owns the box and runs it. The border flags are set before it is first shown, as
// changing them later would hide it.
std::unique_ptr<QMessageBox> make_message_box(QWidget* parent, QMessageBox::Icon icon,
                                              const QString& title, const QString& text,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton default_button) {
  auto box = std::make_unique<QMessageBox>(icon, title, text, buttons, parent);
  set_close_only_border(box.get());
  box->setDefaultButton(default_button);
  return box;
}

void Qt_prompt_service::error(QWidget* parent, const QString& text) {
  make_message_box(parent, QMessageBox::Critical, Rs::Error, text, QMessageBox::Ok, QMessageBox::Ok)
      ->exec();
}

void Qt_prompt_service::message(QWidget* parent, const QString& text) {
  make_message_box(parent, QMessageBox::Information, Rs::Message, text, QMessageBox::Ok,
                   QMessageBox::Ok)
      ->exec();
}

// The default button is Cancel where offered, else No, so pressing Enter at once never means yes.
Prompt_service::Answer Qt_prompt_service::question(QWidget* parent, const QString& text,
                                                   bool with_cancel) {
  const auto buttons = with_cancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                                   : QMessageBox::Yes | QMessageBox::No;
  const int r = make_message_box(parent, QMessageBox::Warning, Rs::Warning, text, buttons,
                                 with_cancel ? QMessageBox::Cancel : QMessageBox::No)
                    ->exec();
  if (r == QMessageBox::Yes) return Answer::yes;
  if (r == QMessageBox::No) return Answer::no;
  return Answer::cancel;
}

std::optional<QString> Qt_prompt_service::open_file(QWidget* parent, const File_dialog& d) {
  return run_file_dialog(parent, d, false);
}

std::optional<QString> Qt_prompt_service::save_file(QWidget* parent, const File_dialog& d) {
  return run_file_dialog(parent, d, true);
}

std::optional<QColor> Qt_prompt_service::color(QWidget* parent, const QColor& initial) {
  const QColor c =
      QColorDialog::getColor(initial, parent, QString(), QColorDialog::DontUseNativeDialog);
  // The colour dialog reports a cancel as an invalid colour.
  if (!c.isValid()) return std::nullopt;
  return c;
}

bool Qt_prompt_service::print_setup(QWidget* parent, QPrinter& printer, const QString& folder) {
  QPrintDialog dlg(&printer, parent);
  // Qt's dialog suggests its file in the working or the home folder, and sets it as it is
  // shown: once shown, the same name goes into `folder` instead.
  if (!folder.isEmpty()) {
    // The zero timer fires only once exec runs its event loop, after the dialog has put in its own
    // name. With the dialog as context, the call is dropped if the dialog is gone by then.
    QTimer::singleShot(0, &dlg, [&dlg, folder] {
      if (auto* name = dlg.findChild<QLineEdit*>(QStringLiteral("filename"))) {
        // Only the name is kept and its directory replaced: a/print.pdf with folder b becomes
        // b/print.pdf. Without a field of that object name nothing is changed.
        const QString file = QFileInfo(name->text()).fileName();
        name->setText(QDir(folder).filePath(file.isEmpty() ? QStringLiteral("print.pdf") : file));
      }
    });
  }
  return dlg.exec() == QDialog::Accepted;
}

std::unique_ptr<Prompt_service::Progress_box> Qt_prompt_service::progress(QWidget* parent,
                                                                          const QString& title,
                                                                          const QString& text) {
  return std::make_unique<Qt_progress_box>(parent, title, text);
}
