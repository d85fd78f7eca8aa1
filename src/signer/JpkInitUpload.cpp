/*
 * Turns a zip holding a JPK file into two outputs: the zip encrypted with AES-256-CBC under a
 * fresh key, and an InitUpload document that describes both the JPK file and the encrypted one.
 * run wraps runChecked, which checks the names and the gateway's key, reads the JPK entry,
 * encrypts the zip, builds the XML from the collected lengths and hashes, and commits both files.
 * Problems with arguments, the archive or writing are thrown as Refusal, which run turns into a
 * notice and a status code. Other exceptions, such as those for a failed cipher or digest setup,
 * pass through run to its caller.
 */
#include "signer/JpkInitUpload.h"

#include "common/Error.h"
#include "common/LibXmlPtr.h"
#include "common/XmlEscape.h"

#include "signer/EncryptionKey.h"
#include "signer/OpenSslPtr.h"
#include "signer/UserNotice.h"
#include "signer/VantelSignXML.h"

#include <libxml/xmlreader.h>
#include <openssl/evp.h>
#include <zip.h>

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

#include <memory>
#include <stdexcept>

using namespace signer;

namespace {

// 1 << 20 = 1048576 bytes at a time, so neither the JPK file nor the zip has to fit in memory.
constexpr qint64 kChunk = 1 << 20;

struct ZipClose {
    // Closes without writing; the archive is opened read-only, so there is nothing to save.
    void operator()(zip_t *z) const { zip_discard(z); }
};
struct ZipFileClose {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};
struct ReaderFree {
    void operator()(xmlTextReader *r) const { xmlFreeTextReader(r); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipClose>;
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileClose>;

// A refusal with its result code and a line for stderr.
struct Refusal : TError {
    Refusal(int status, const QString &why) : TError(why, Kind::Refusal), status(status), why(why) {}
    int status;
    QString why;
};

// runChecked joins such names to the folder, and a slash, "." or ".." would lead somewhere other
// than a file directly in it.
bool isBareName(const QString &name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

// The JPK file inside the zip: its length and SHA-256 as stored.
struct Document {
    qint64 length = 0;
    QByteArray sha256;
    // Taken from KodFormularza: its text, kodSystemowy and wersjaSchemy. readFormCode refuses a
    // document in which one of them is empty.
    QByteArray formCode, systemCode, schemaVersion;
};

zip_int64_t entryIndex(zip_t *zip, const QString &name) {
    // Flags of 0 ask for the exact name, case and path included. A negative result means there is
    // no such entry.
    return zip_name_locate(zip, name.toUtf8().constData(), 0);
}

ZipFilePtr openEntry(zip_t *zip, zip_int64_t index) {
    ZipFilePtr f(zip_fopen_index(zip, zip_uint64_t(index), 0));
    if (!f)
        throw Refusal{VANTEL_INIT_E_ZIP, QStringLiteral("Nie można odczytać pliku JPK z archiwum.")};
    return f;
}

// Follows libxml2's contract for read callbacks: the number of bytes, 0 at the end, -1 on error.
// The count is at most len, so it fits an int.
int readEntry(void *context, char *buffer, int len) {
    const zip_int64_t n = zip_fread(static_cast<zip_file_t *>(context), buffer, zip_uint64_t(len));
    return n < 0 ? -1 : int(n);
}

QByteArray attribute(xmlTextReader *r, const char *name) {
    XmlCharPtr v(xmlTextReaderGetAttribute(r, BAD_CAST name));
    // libxml2 returns an allocated copy, which v frees. A missing attribute and an empty one look
    // the same to the caller.
    return v ? QByteArray(reinterpret_cast<const char *>(v.get())) : QByteArray();
}

// KodFormularza of the header: the first element of that name. The reader
// stops there, so a large document is not read to its end.
void readFormCode(zip_t *zip, zip_int64_t index, Document &doc) {
    ZipFilePtr entry = openEntry(zip, index);
    // No close callback is given because entry owns the stream; declared before the reader, it
    // also outlives it. The flags forbid network access and keep libxml2's own messages quiet, so
    // the user sees just the refusal.
    std::unique_ptr<xmlTextReader, ReaderFree> reader(
        xmlReaderForIO(readEntry, nullptr, entry.get(), "jpk.xml", nullptr,
                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // One refusal serves every failure below: no reader, a DTD, incomplete form data, and the end
    // of input or malformed XML before the element is found.
    const Refusal notJpk{VANTEL_INIT_E_DOCUMENT,
                         QStringLiteral("Plik JPK nie jest dokumentem XML z elementem KodFormularza.")};
    if (!reader)
        throw notJpk;
    int ret;
    // Read gives 1 for a node, 0 at the end and -1 on malformed XML; the last two leave the loop
    // for the final throw. Errors after KodFormularza go unnoticed, as the function has returned
    // by then.
    while ((ret = xmlTextReaderRead(reader.get())) == 1) {
        const int type = xmlTextReaderNodeType(reader.get());
        if (type == XML_READER_TYPE_DOCUMENT_TYPE)
            throw notJpk; // JPK files carry no DTD
        if (type != XML_READER_TYPE_ELEMENT)
            continue;
        // The local name leaves out the prefix, so both KodFormularza and tns:KodFormularza match.
        const xmlChar *local = xmlTextReaderConstLocalName(reader.get());
        if (!local || xmlStrcmp(local, BAD_CAST "KodFormularza") != 0)
            continue;
        doc.systemCode = attribute(reader.get(), "kodSystemowy");
        doc.schemaVersion = attribute(reader.get(), "wersjaSchemy");
        // Null for an element without text, which then counts as an empty code. Trimming drops the
        // line breaks and indentation that may surround the text.
        XmlCharPtr text(xmlTextReaderReadString(reader.get()));
        doc.formCode = text ? QByteArray(reinterpret_cast<const char *>(text.get())).trimmed() : QByteArray();
        if (doc.formCode.isEmpty() || doc.systemCode.isEmpty() || doc.schemaVersion.isEmpty())
            throw notJpk;
        return;
    }
    throw notJpk;
}

Document readDocument(const QString &zipPath, const QString &jpkName) {
    int err = 0;
    ZipPtr zip(zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &err));
    if (!zip)
        throw Refusal{VANTEL_INIT_E_ZIP, QStringLiteral("Nie można otworzyć archiwum %1.").arg(zipPath)};
    const zip_int64_t index = entryIndex(zip.get(), jpkName);
    if (index < 0)
        throw Refusal{VANTEL_INIT_E_ZIP,
                      QStringLiteral("Archiwum %1 nie zawiera pliku %2.").arg(zipPath, jpkName)};

    Document doc;
    {
        // The inner scope ends this pass before readFormCode opens the same entry again; that
        // second stream starts from the first byte, while this one has been read to its end.
        ZipFilePtr entry = openEntry(zip.get(), index);
        MdCtxPtr sha(EVP_MD_CTX_new());
        if (!sha || !EVP_DigestInit_ex(sha.get(), EVP_sha256(), nullptr))
            throw TError("SHA-256");
        QByteArray buf(kChunk, '\0');
        zip_int64_t n;
        // libzip unpacks while reading, so length and hash describe the JPK file itself, not its
        // compressed form. Reading to the end is also what lets libzip check the CRC.
        while ((n = zip_fread(entry.get(), buf.data(), zip_uint64_t(buf.size()))) > 0) {
            EVP_DigestUpdate(sha.get(), buf.constData(), size_t(n));
            doc.length += n;
        }
        if (n < 0) // also a CRC that does not match
            throw Refusal{VANTEL_INIT_E_ZIP, QStringLiteral("Archiwum %1 jest uszkodzone.").arg(zipPath)};
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        EVP_DigestFinal_ex(sha.get(), md, &len);
        doc.sha256 = QByteArray(reinterpret_cast<const char *>(md), int(len));
    }
    readFormCode(zip.get(), index, doc);
    return doc;
}

// The zip encrypted into out; its length and MD5 as written.
struct Encrypted {
    qint64 length = 0;
    QByteArray md5;
};

// Encrypts in one pass and feeds the MD5 with the same bytes that are written, so the output need
// not be read again. The caller supplies a 32-byte key and a 16-byte IV, and commits out; a throw
// from here leaves it uncommitted.
Encrypted encryptFile(const QString &zipPath, QSaveFile &out, const QByteArray &key, const QByteArray &iv) {
    QFile in(zipPath);
    if (!in.open(QIODevice::ReadOnly))
        throw Refusal{VANTEL_INIT_E_ZIP, QStringLiteral("Nie można odczytać archiwum %1.").arg(zipPath)};
    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    MdCtxPtr md5(EVP_MD_CTX_new());
    if (!ctx || !md5 ||
        !EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr,
                            reinterpret_cast<const unsigned char *>(key.constData()),
                            reinterpret_cast<const unsigned char *>(iv.constData())) ||
        !EVP_DigestInit_ex(md5.get(), EVP_md5(), nullptr))
        throw TError("AES");

    Encrypted result;
    QByteArray plain(kChunk, '\0');
    // An update may return bytes held back from the previous call on top of its own, so the buffer
    // has one block to spare.
    QByteArray cipher(kChunk + EVP_MAX_BLOCK_LENGTH, '\0');
    // Hashes and writes the first n bytes of cipher. n may be 0, as when an update got less than a
    // full block.
    auto put = [&](int n) {
        if (n <= 0)
            return;
        EVP_DigestUpdate(md5.get(), cipher.constData(), size_t(n));
        // A short write counts as a failure too, such as when the disk is full.
        if (out.write(cipher.constData(), n) != n)
            throw Refusal{VANTEL_INIT_E_WRITE,
                          QStringLiteral("Nie można zapisać pliku %1.").arg(out.fileName())};
        result.length += n;
    };
    for (;;) {
        const qint64 got = in.read(plain.data(), plain.size());
        if (got < 0)
            throw Refusal{VANTEL_INIT_E_ZIP, QStringLiteral("Nie można odczytać archiwum %1.").arg(zipPath)};
        if (got == 0)
            break;
        int n = 0;
        if (!EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(cipher.data()), &n,
                               reinterpret_cast<const unsigned char *>(plain.constData()), int(got)))
            throw TError("AES");
        put(n);
    }
    int n = 0;
    // Writes the last block with its padding. A zip of 1048580 bytes gives 1048576 from the first
    // chunk, 0 from the 4 bytes left and 16 here, 1048592 in all. A length that is already a
    // multiple of 16 still gains a whole block.
    if (!EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(cipher.data()),
                             &n)) // PKCS#7 padding
        throw TError("AES");
    put(n);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(md5.get(), md, &len);
    result.md5 = QByteArray(reinterpret_cast<const char *>(md), int(len));
    return result;
}

QByteArray escaped(const QByteArray &text) {
    QByteArray out;
    out.reserve(text.size());
    // The attribute context serves for both uses in initUploadXml, since what is escaped for an
    // attribute value is valid in element text as well.
    XmlEscape::append(out, std::string_view(text.constData(), size_t(text.size())),
                      XmlEscape::Context::Attribute);
    return out;
}

// AES-256-CBC with PKCS#7 padding of a small buffer.
QByteArray encrypt(const QByteArray &plain, const QByteArray &key, const QByteArray &iv) {
    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    // Padding adds 1 to 16 bytes, so one extra block is enough.
    QByteArray out(plain.size() + EVP_MAX_BLOCK_LENGTH, '\0');
    int n = 0, last = 0;
    if (!ctx ||
        !EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr,
                            reinterpret_cast<const unsigned char *>(key.constData()),
                            reinterpret_cast<const unsigned char *>(iv.constData())) ||
        !EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &n,
                           reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size())) ||
        !EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + n, &last))
        throw std::runtime_error("AES");
    // Cuts the buffer to what was written: 20 bytes of input give 16 from the update and 16 from
    // the final call, so 32 of the 36 reserved remain.
    out.resize(n + last);
    return out;
}

// Values read from the JPK file are escaped. The others go in as they are: numbers, Base64, and
// two names that runChecked has limited to characters with no meaning in XML. authData must
// already be encrypted and in Base64.
QByteArray initUploadXml(const Document &doc, const QString &jpkName, const QString &aesName,
                         const QByteArray &encryptedKey, const QByteArray &iv, const Encrypted &part,
                         const QByteArray &authData) {
    QByteArray x;
    x += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    x += "<InitUpload xmlns=\"http://e-dokumenty.mf.gov.pl\">\n";
    x += "    <DocumentType>JPK</DocumentType>\n";
    x += "    <Version>01.02.01.20160617</Version>\n";
    x += "    <EncryptionKey algorithm=\"RSA\" mode=\"ECB\" padding=\"PKCS#1\" encoding=\"Base64\">" +
         base64(encryptedKey) + "</EncryptionKey>\n";
    x += "    <DocumentList>\n";
    x += "        <Document>\n";
    x += "            <FormCode systemCode=\"" + escaped(doc.systemCode) + "\" schemaVersion=\"" +
         escaped(doc.schemaVersion) + "\">" + escaped(doc.formCode) + "</FormCode>\n";
    x += "            <FileName>" + jpkName.toUtf8() + "</FileName>\n";
    // Length and SHA-256 of the unpacked JPK file; the pair under FileSignature is the length and
    // MD5 of the encrypted zip. The two must not be mixed up.
    x += "            <ContentLength>" + QByteArray::number(doc.length) + "</ContentLength>\n";
    x += "            <HashValue algorithm=\"SHA-256\" encoding=\"Base64\">" + base64(doc.sha256) +
         "</HashValue>\n";
    // The zip is sent as a single part, so the count and the ordinal number below are both fixed
    // at 1.
    x += "            <FileSignatureList filesNumber=\"1\">\n";
    x += "                <Packaging>\n";
    x += "                    <SplitZip type=\"split\" mode=\"zip\"/>\n";
    x += "                </Packaging>\n";
    x += "                <Encryption>\n";
    x += "                    <AES size=\"256\" block=\"16\" mode=\"CBC\" padding=\"PKCS#7\">\n";
    x += "                        <IV bytes=\"16\" encoding=\"Base64\">" + base64(iv) + "</IV>\n";
    x += "                    </AES>\n";
    x += "                </Encryption>\n";
    x += "                <FileSignature>\n";
    x += "                    <OrdinalNumber>1</OrdinalNumber>\n";
    x += "                    <FileName>" + aesName.toUtf8() + "</FileName>\n";
    x += "                    <ContentLength>" + QByteArray::number(part.length) + "</ContentLength>\n";
    x += "                    <HashValue algorithm=\"MD5\" encoding=\"Base64\">" + base64(part.md5) +
         "</HashValue>\n";
    x += "                </FileSignature>\n";
    x += "            </FileSignatureList>\n";
    x += "        </Document>\n";
    x += "    </DocumentList>\n";
    // Without authorization data the element is left out altogether, not written empty.
    if (!authData.isEmpty())
        x += "    <AuthData>" + authData + "</AuthData>\n";
    x += "</InitUpload>\n";
    return x;
}

int runChecked(const TJpkInitUpload::Files &f) {
    // jpkName is looked up inside the zip, the other three in the folder; a bare name is required
    // of them all.
    for (const QString *name : {&f.jpkName, &f.metaName, &f.zipName, &f.aesName})
        if (!isBareName(*name))
            throw Refusal{VANTEL_INIT_E_ARGUMENT, QStringLiteral("\"%1\" nie jest nazwą pliku.").arg(*name)};
    // These two names are written into the metadata, so the gateway's stricter rule applies to
    // them. metaName and zipName do not appear in it.
    for (const QString *name : {&f.jpkName, &f.aesName})
        if (!TJpkInitUpload::isGatewayFileName(*name))
            throw Refusal{VANTEL_INIT_E_ARGUMENT,
                          QStringLiteral("Nazwa pliku \"%1\" nie spełnia wymagań bramki (litery a-z, cyfry, "
                                         "\"_\", \".\", \"-\"; od 5 do 55 znaków).")
                              .arg(*name)};
    QString dir = f.folder;
    if (dir.isEmpty())
        throw Refusal{VANTEL_INIT_E_ARGUMENT, QStringLiteral("Nie podano folderu.")};
    // Names are appended directly from here on: "/tmp/a" becomes "/tmp/a/", and a folder already
    // ending in a slash stays as it is.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');

    // The key first: nothing is encrypted for a key the gateway cannot use.
    const TEncryptionKey gatewayKey(f.keyPath);
    if (!gatewayKey.isUsable())
        throw Refusal{VANTEL_INIT_E_KEY, gatewayKey.problem()};
    gatewayKey.reportIfExpired(QDateTime::currentDateTimeUtc());

    // Read before the outputs are opened, so a damaged archive or a document without form data
    // ends the run with no file created.
    const Document doc = readDocument(dir + f.zipName, f.jpkName);

    // 32 bytes are the 256 bits of the AES key; a new one is drawn for each run.
    QByteArray key = randomBytes(32);
    // A destructor, so the key is also wiped when a later step throws. It holds a reference and
    // must be declared after key, so that it runs while key still exists.
    struct WipeOnExit {
        QByteArray &bytes;
        ~WipeOnExit() { wipe(bytes); } // the AES key is never needed again
    } keyWiper{key};
    // One AES block. Unlike the key it is not secret and goes into the metadata in plain Base64.
    const QByteArray iv = randomBytes(16);
    // QSaveFile writes to a temporary file and puts it in place on commit. Leaving without a
    // commit drops it and keeps an earlier file of that name.
    QSaveFile aes(dir + f.aesName);
    QSaveFile meta(dir + f.metaName);
    // Both are opened before the long encryption, so a folder that cannot be written to is found
    // out at once.
    if (!aes.open(QIODevice::WriteOnly) || !meta.open(QIODevice::WriteOnly))
        throw Refusal{VANTEL_INIT_E_WRITE, QStringLiteral("Nie można zapisywać w folderze %1.").arg(dir)};
    // Must come before the XML is built, which needs the encrypted length and MD5.
    const Encrypted part = encryptFile(dir + f.zipName, aes, key, iv);
    const QByteArray encryptedKey = gatewayKey.encrypt(key);

    // The authorization data under the parts' key and IV: the one IV the
    // metadata declares.
    const QByteArray authData = f.authData.isEmpty() ? QByteArray() : base64(encrypt(f.authData, key, iv));
    const QByteArray xml = initUploadXml(doc, f.jpkName, f.aesName, encryptedKey, iv, part, authData);
    if (meta.write(xml) != xml.size())
        throw Refusal{VANTEL_INIT_E_WRITE,
                      QStringLiteral("Nie można zapisać pliku %1.").arg(meta.fileName())};
    // The encrypted file goes first, so the metadata does not appear before the file it describes.
    // If this fails, meta is still uncommitted and is dropped.
    if (!aes.commit())
        throw Refusal{VANTEL_INIT_E_WRITE, QStringLiteral("Nie można zapisać pliku %1.").arg(aes.fileName())};
    if (!meta.commit()) {
        QFile::remove(dir + f.aesName); // one without the other is of no use
        throw Refusal{VANTEL_INIT_E_WRITE,
                      QStringLiteral("Nie można zapisać pliku %1.").arg(meta.fileName())};
    }
    return VANTEL_INIT_OK;
}

} // namespace

bool TJpkInitUpload::isGatewayFileName(const QString &name) {
    // "a.xml" with 5 characters is just long enough. No dot or extension is asked for, so "abcde"
    // passes as well.
    if (name.size() < 5 || name.size() > 55)
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        // Compared by code instead of QChar::isLetter, which would also accept letters such as
        // "ą".
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                        u == '_' || u == '.' || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

int TJpkInitUpload::run(const Files &files) {
    try {
        return runChecked(files);
    } catch (const Refusal &r) {
        // Unwinding has already wiped the AES key and dropped uncommitted outputs by the time the
        // notice is given.
        UserNotice::note(r.why);
        return r.status;
    }
}
