#pragma once
// A number typed into a dialog: the decimal comma of the users' locale is taken as the point,
// which is the form the files and the thermometers use.

#include <QString>

inline QString decimal_text(QString typed) {
  typed.replace(QLatin1Char(','), QLatin1Char('.'));
  return typed;
}
