#include "platform/db/LxDbError.h"

LxDbError::LxDbError(HRESULT hr, QString description, QString source)
    : m_hr(hr), m_description(std::move(description)), m_source(std::move(source))
{
    m_what = QStringLiteral("0x%1 %2").arg(uint32_t(m_hr), 8, 16, QLatin1Char('0')).arg(m_description).toUtf8();
}
