#pragma once
// The non-modal find dialog of the log view: the search text, match case and whole word. The
// search always runs downwards, so there is no direction choice.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

class Find_dialog : public QDialog {
  Q_OBJECT

 public:
  explicit Find_dialog(QWidget* parent);

  QString text() const;
  void set_text(const QString& text);
  bool match_case() const;
  bool whole_word() const;
  QLineEdit& text_edit() { return *text_edit_; }
  QCheckBox& match_case_box() { return *match_case_box_; }
  QCheckBox& whole_word_box() { return *whole_word_box_; }
  QPushButton& find_button() { return *find_button_; }

 signals:
  void find_requested();

 private:
  QLineEdit* text_edit_;
  QCheckBox* match_case_box_;
  QCheckBox* whole_word_box_;
  QPushButton* find_button_;
};
