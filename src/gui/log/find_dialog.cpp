/*
 * Collects the search text and options and signals when the user asks for a search; the searching
 * itself is left to the receiver. The receiver reads text(), match_case() and whole_word() when
 * find_requested arrives. The dialog stays open between searches, and dismissing it only hides it,
 * so the entries survive.
 */
#include "gui/log/find_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/texts.h"

Find_dialog::Find_dialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(Rs::Find_title);
  setModal(false);

  text_edit_ = new QLineEdit(this);
  text_edit_->setObjectName(QStringLiteral("edText"));
  text_edit_->setMinimumWidth(260);
  auto* label = new QLabel(Rs::Find_label, this);
  label->setBuddy(text_edit_);
  match_case_box_ = new QCheckBox(Rs::Match_case, this);
  match_case_box_->setObjectName(QStringLiteral("cbCase"));
  whole_word_box_ = new QCheckBox(Rs::Whole_word, this);
  whole_word_box_->setObjectName(QStringLiteral("cbWord"));

  auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
  find_button_ = buttons->addButton(Rs::Find_next, QDialogButtonBox::AcceptRole);
  find_button_->setObjectName(QStringLiteral("FindBtn"));
  // Lets Enter in the text field start the search.
  find_button_->setDefault(true);
  buttons->addButton(Rs::Cancel, QDialogButtonBox::RejectRole);

  auto* left = new QVBoxLayout;
  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(text_edit_, 1);
  left->addLayout(row);
  left->addWidget(match_case_box_);
  left->addWidget(whole_word_box_);
  left->addStretch(1);
  auto* top = new QHBoxLayout(this);
  top->addLayout(left, 1);
  top->addWidget(buttons);

  // textChanged does not fire for the initial empty text, so the button is disabled by hand here.
  find_button_->setEnabled(false);
  connect(text_edit_, &QLineEdit::textChanged, this,
          [this](const QString& t) { find_button_->setEnabled(!t.isEmpty()); });
  // Connected to the signal instead of accept(), which would close the dialog after each search.
  connect(buttons, &QDialogButtonBox::accepted, this, &Find_dialog::find_requested);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
}

QString Find_dialog::text() const { return text_edit_->text(); }
void Find_dialog::set_text(const QString& text) {
  text_edit_->setText(text);
  // Selected so that typing replaces the preset text.
  text_edit_->selectAll();
}
bool Find_dialog::match_case() const { return match_case_box_->isChecked(); }
bool Find_dialog::whole_word() const { return whole_word_box_->isChecked(); }
