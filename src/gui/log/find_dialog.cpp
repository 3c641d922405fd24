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

  edText = new QLineEdit(this);
  edText->setMinimumWidth(260);
  auto* label = new QLabel(Rs::Find_label, this);
  label->setBuddy(edText);
  cbCase = new QCheckBox(Rs::Match_case, this);
  cbWord = new QCheckBox(Rs::Whole_word, this);

  auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
  FindBtn = buttons->addButton(Rs::Find_next, QDialogButtonBox::AcceptRole);
  FindBtn->setDefault(true);
  buttons->addButton(Rs::Cancel, QDialogButtonBox::RejectRole);

  auto* left = new QVBoxLayout;
  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(edText, 1);
  left->addLayout(row);
  left->addWidget(cbCase);
  left->addWidget(cbWord);
  left->addStretch(1);
  auto* top = new QHBoxLayout(this);
  top->addLayout(left, 1);
  top->addWidget(buttons);

  FindBtn->setEnabled(false);
  connect(edText, &QLineEdit::textChanged, this,
          [this](const QString& t) { FindBtn->setEnabled(!t.isEmpty()); });
  connect(buttons, &QDialogButtonBox::accepted, this, &Find_dialog::find_requested);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
}

QString Find_dialog::text() const { return edText->text(); }
void Find_dialog::set_text(const QString& text) {
  edText->setText(text);
  edText->selectAll();
}
bool Find_dialog::match_case() const { return cbCase->isChecked(); }
bool Find_dialog::whole_word() const { return cbWord->isChecked(); }
