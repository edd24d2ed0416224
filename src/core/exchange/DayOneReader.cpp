#include "exchange/ExchangeError.h"
#include "exchange/ImportReaders.h"

ImportSource ImportReaders::readDayOne(const QString &path, const std::atomic_bool *)
{
    throw ExchangeFormatError(QStringLiteral("还不能读这种格式：%1").arg(path));
}
