#include "statementmap.h"

#include <QJsonDocument>

#include <cstdio>

// Prints the statement map the stand-in server takes with --map.
int main()
{
    const QByteArray json = QJsonDocument(StatementMap::build()).toJson();
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    return 0;
}
