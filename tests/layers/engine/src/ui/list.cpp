#include <QString>
#include <QSqlQuery>
