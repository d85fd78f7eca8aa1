#pragma once

#include "jpkxml/XmlDocument.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

struct _xsltStylesheet;

// An XSLT 1.0 style sheet (with the EXSLT extensions). Style sheets may read
// local files (xsl:include, document()) but never the network, and never
// write files or create folders.
class TXslStylesheet {
public:
    TXslStylesheet();
    ~TXslStylesheet();
    TXslStylesheet(const TXslStylesheet &) = delete;
    TXslStylesheet &operator=(const TXslStylesheet &) = delete;

    bool load(const QString &path);
    bool isNull() const { return !sheet_; }
    // Why the last load or transformation failed (libxml2/libxslt's texts).
    QString errorText() const { return error_; }

    // The result as text, or a null QByteArray when the transformation fails.
    // params: name and XPath expression, as xsltproc --param takes them.
    QByteArray transform(const TXmlDocument &doc, const QList<QPair<QByteArray, QByteArray>> &params = {});
    QString transformToString(const TXmlDocument &doc) {
        const QByteArray out = transform(doc);
        return out.isNull() ? QString() : QString::fromUtf8(out);
    }

private:
    struct Free {
        void operator()(_xsltStylesheet *p) const;
    };
    std::unique_ptr<_xsltStylesheet, Free> sheet_;
    QString error_;
};
