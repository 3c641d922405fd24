#pragma once
// Qt's own texts in Russian whatever the system's language ("Да", "Нет", the file dialogs),
// since the whole interface is Russian: Qt's Russian translation, and the few texts it lacks
// for this Qt (the file type column of the file dialogs says "Folder" otherwise).

#include <QTranslator>

class Russian_qt_texts {
 public:
  // Installs both into the application; they stay installed while this object lives.
  Russian_qt_texts();
  ~Russian_qt_texts();
  Russian_qt_texts(const Russian_qt_texts&) = delete;
  Russian_qt_texts& operator=(const Russian_qt_texts&) = delete;

 private:
  // Consulted only where Qt's translation has nothing.
  class Missing_texts : public QTranslator {
   public:
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override;
    bool isEmpty() const override { return false; }
  };
  Missing_texts missing_;
  QTranslator qtbase_;
  bool qtbase_loaded_ = false;
};
