#pragma once

#include "benchsupport.h"
#include "results/resultvalues.h"
#include "results/studentlookup.h"
#include "results/termpager.h"

#include <QList>
#include <QString>

#include <array>
#include <memory>

class DataGrid;
class DisplayDriver;
class QLabel;
class SchoolDatabase;
class SubjectTableModel;

// The least a lookup can cost on the screen: the program's own lookup core (StudentLookup and
// TermPager in one read transaction, on a connection of its own on this thread, so no hop to
// another thread), then the new texts and rows into the screen's own widgets and one
// synchronous repaint of exactly the area of the widgets whose content changed. No key
// handling, no posted events, no layout pass, nothing else painted.
class ChangedWidgetsFloor
{
public:
    // Drives the widgets of display's screen; display must not be used for lookups of its own.
    // Opens the database Config.ini in the working directory names.
    explicit ChangedWidgetsFloor(DisplayDriver &display);
    ~ChangedWidgetsFloor();
    ChangedWidgetsFloor(const ChangedWidgetsFloor &) = delete;
    ChangedWidgetsFloor &operator=(const ChangedWidgetsFloor &) = delete;

    // One lookup, timed from the core lookup to the end of the repaint. False in found when
    // nobody has the code.
    Bench::Timing lookup(const QString &code, bool *found = nullptr);
    // Widgets repainted by the last lookup.
    int changedWidgets() const { return m_changed; }

private:
    DisplayDriver &m_display;
    std::unique_ptr<SchoolDatabase> m_database;
    StudentLookup m_lookup;
    TermPager m_pager;
    std::array<QLabel *, 17> m_labels{};
    std::array<DataGrid *, 2> m_grids{};
    std::array<SubjectTableModel *, 2> m_models{};
    std::array<QList<SubjectRow>, 2> m_shown;
    int m_changed = 0;
};
