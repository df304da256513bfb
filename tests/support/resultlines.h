#pragma once

#include "results/resultvalues.h"

#include <QStringList>

#include <optional>

// What the screen shows of a lookup, as lines of text, so that two ways of reading compare line
// by line in a failure message.
namespace ResultLines {

QString failureText(const std::exception_ptr &failure);
QStringList summary(const std::optional<StudentSummary> &summary);
QStringList page(const TermPage &page);
bool isBlank(const TermPage &page);

} // namespace ResultLines
