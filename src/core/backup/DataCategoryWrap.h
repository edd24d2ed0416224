#pragma once

#include "model/Category.h"
#include "model/Json.h"

#include <QList>
#include <QString>

// The category table of a dump: its name and its rows.
struct DataCategoryWrap
{
    QString name = QStringLiteral("category");
    QList<Category> data;

    Json toJson() const;
};
