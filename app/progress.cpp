#include "progress.h"

Progress &Progress::none()
{
    static Progress silent;
    return silent;
}

void ProgressPart::setValue(qint64 value)
{
    const qint64 done = m_maximum <= 0 ? 0 : qBound<qint64>(0, value, m_maximum);
    // In floating point: a file's bytes times the span can overflow 64 bits.
    const double share = m_maximum <= 0 ? 0.0 : static_cast<double>(done) / static_cast<double>(m_maximum);
    m_whole.setValue(m_from + static_cast<qint64>(share * static_cast<double>(m_span)));
}
