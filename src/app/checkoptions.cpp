/*
 * Turns the program's argument list into one CheckOptions. Argument 0 is skipped and each later
 * argument is matched in order. Help or version ends parsing at once, and any unknown or malformed
 * argument returns a Refuse action carrying a Thai message. The conflict between setting the PIN
 * and checking a code can only be judged after every argument has been seen. usage and versionText
 * build fixed texts for checkmain to print.
 */
#include "app/checkoptions.h"

#include "data/adminpin.h"
#include "data/displaysettings.h"

#include <QStringList>

namespace {

// Starts from fresh options, so a code or iteration count parsed before the error is dropped.
CheckOptions refused(const QString &error)
{
    CheckOptions options;
    options.action = CheckOptions::Action::Refuse;
    options.error = error;
    return options;
}

} // namespace

CheckOptions CheckOptions::parse(const QStringList &arguments)
{
    CheckOptions options;
    // These are only flags because the order of arguments does not matter for the conflict test.
    // Both "--code 1 --set-admin-pin" and the reverse order are refused after the loop.
    bool codeGiven = false;
    bool setPin = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Help is recognised only when the loop reaches it. With "--bogus --help", the run is
        // refused at --bogus first.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h") ||
            argument == QLatin1String("--help-all") || argument == QLatin1String("-?")) {
            options.action = Action::Help;
            return options;
        }
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
            options.action = Action::Version;
            return options;
        }
        if (argument == QLatin1String("--set-admin-pin")) {
            setPin = true;
        } else if (argument == QLatin1String("--pin-iterations")) {
            bool isNumber = false;
            // The pre-increment consumes the next argument as the count. If no argument follows,
            // count stays 0 and isNumber stays false, so the run is refused. Values such as "abc"
            // or anything outside MinIterations to Iterations are refused too, which makes the
            // default count also the largest one allowed.
            const int count = ++i < arguments.size() ? arguments.at(i).toInt(&isNumber) : 0;
            if (!isNumber || count < AdminPin::MinIterations || count > AdminPin::Iterations)
                return refused(QStringLiteral("--pin-iterations ต้องเป็นจำนวน %1 ถึง %2")
                                   .arg(AdminPin::MinIterations)
                                   .arg(AdminPin::Iterations));
            options.pinIterations = count;
        } else if (argument == QLatin1String("--code") || argument.startsWith("--code=")) {
            if (argument == QLatin1String("--code")) {
                if (++i >= arguments.size())
                    return refused(QStringLiteral("--code ต้องมีรหัสนักเรียน"));
                options.code = arguments.at(i);
            } else {
                // mid(7) drops the seven characters of "--code=". For example, "--code=12345"
                // gives "12345", and a bare "--code=" gives an empty code, which is refused below.
                options.code = argument.mid(7);
            }
            if (options.code.isEmpty())
                return refused(QStringLiteral("--code ต้องมีรหัสนักเรียน"));
            codeGiven = true;
        } else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            return refused(QStringLiteral("ไม่รู้จักตัวเลือก %1 (ดู --help)").arg(argument));
        } else {
            return refused(QStringLiteral("ไม่รู้จัก %1 (ดู --help)").arg(argument));
        }
    }
    if (setPin && codeGiven)
        return refused(QStringLiteral("ใช้ --set-admin-pin กับ --code พร้อมกันไม่ได้"));
    // Without --set-admin-pin the action stays Check, and code may still be empty.
    if (setPin)
        options.action = Action::SetAdminPin;
    return options;
}

QString CheckOptions::usage()
{
    // %1 is filled with the Config.ini key name and %2 with AdminPin::MinLength. The exit statuses
    // listed in the text are written out here, not read from DatabaseDoctor.
    return QStringLiteral("วิธีใช้: results-display-check [ตัวเลือก]\n"
                          "        results-display-check [--code CODE]\n"
                          "        results-display-check --set-admin-pin\n"
                          "ตรวจว่าจอแสดงผลการเรียนใช้ฐานข้อมูลที่ Config.ini ระบุได้ "
                          "(เรียกในโฟลเดอร์ที่จอแสดงผลทำงาน)\n"
                          "สถานะการจบ: 0 ผ่านทุกข้อ, 1 มีข้อที่ไม่ผ่าน (รวมถึงเปิดฐานข้อมูลไม่ได้), "
                          "2 ทำงานไม่ได้ (ตัวเลือกผิด, ตั้ง PIN ไม่สำเร็จ)\n"
                          "\n"
                          "Options:\n"
                          "  --code CODE      แสดงสิ่งที่จอจะแสดงเมื่อป้อนรหัสนักเรียนนี้\n"
                          "  --set-admin-pin  ตั้ง PIN ผู้ดูแล (%1 ใน Config.ini) อย่างน้อย %2 ตัวอักษร; "
                          "ถ้าอินพุตไม่ใช่เทอร์มินัล อ่าน PIN จากบรรทัดแรก\n"
                          "  -h, --help       แสดงวิธีใช้นี้\n"
                          "  -v, --version    แสดงรุ่นของโปรแกรม\n")
        .arg(DisplaySettings::KioskAdminPinKey.text())
        .arg(AdminPin::MinLength);
}

QString CheckOptions::versionText()
{
    // RD_VERSION must expand to a string literal, because it is joined to the text at compile
    // time.
    return QStringLiteral("results-display-check " RD_VERSION);
}
