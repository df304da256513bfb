/*
 * Flattens a student summary or a term page into lines of text, each ending with the text of its
 * failure (empty when there was none), so two results compare as string lists.
 */
#include "resultlines.h"

namespace ResultLines {

QString failureText(const std::exception_ptr &failure)
{
    if (!failure)
        return {};
    try {
        // Rethrowing is the way to reach the exception object; a std::exception gives its what()
        // as UTF-8 text.
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("unknown failure");
}

QStringList summary(const std::optional<StudentSummary> &summary)
{
    if (!summary)
        return {QStringLiteral("not found")};
    // The first line packs ids and count, e.g. "id 7 curriculum 2 rows 12", then come the name
    // line, the detail line and whether averages exist.
    QStringList lines{QStringLiteral("id %1 curriculum %2 rows %3")
                          .arg(summary->personId)
                          .arg(summary->curriculumId)
                          .arg(summary->matchingRows),
                      summary->nameLine, summary->detailLine,
                      summary->hasAverages ? QStringLiteral("averages") : QStringLiteral("none")};
    for (const QString &average : summary->averages)
        lines << average;
    lines << failureText(summary->failure);
    return lines;
}

QStringList page(const TermPage &page)
{
    QStringList lines;
    // Each slot gives caption, credits and average, then one code|name|credits|grade line per
    // subject, then a "--" separator.
    for (const TermSlot &slot : page.terms) {
        lines << slot.caption << slot.credits << slot.average;
        for (const SubjectRow &row : slot.subjects)
            lines << QStringList{row.code, row.name, row.credits, row.grade}.join(QLatin1Char('|'));
        lines << QStringLiteral("--");
    }
    lines << failureText(page.failure);
    return lines;
}

bool isBlank(const TermPage &page)
{
    // Blank only when both slot 0 and slot 1 are blank.
    return page.terms[0].isBlank() && page.terms[1].isBlank();
}

} // namespace ResultLines
