// lxpostal: builds the postal-code dictionary of the customer barcode from the national
// postal-code list, and shows what an address resolves to.
//   lxpostal build LIST.csv OUT
//   lxpostal resolve [--dictionary FILE] "ADDRESS"
#include "PostalListBuilder.h"

#include "barcode/CustomerBarcode.h"
#include "barcode/PostalLookup.h"
#include "barcode/PostalText.h"
#include "platform/LxResourceLibrary.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

int Usage()
{
    QTextStream(stderr) << "usage: lxpostal build LIST.csv OUT\n"
                           "       lxpostal resolve [--dictionary FILE] ADDRESS\n";
    return 2;
}

int Resolve(const QStringList& args)
{
    QString dictionary = CPostalLookup::DefaultDictionaryPath();
    QString address;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--dictionary" && i + 1 < args.size())
            dictionary = args[++i];
        else if (address.isEmpty())
            address = args[i];
        else
            return Usage();
    }
    if (address.isEmpty())
        return Usage();
    QTextStream out(stdout);
    CPostalLookup lookup;
    if (!lookup.Open(dictionary))
        out << "dictionary: none\n";

    // As a barcode builds its data: cut to 99 bytes, taken as it stands when it is a postal
    // code with an address number, else resolved.
    const QString data = CutPostalData(address);
    _CUSTOMERBARCODE request;
    if (IsPostalCodeData(data)) {
        request.data = data;
        if (request.data.size() > 3 && request.data[3] == u'-')
            request.data.remove(3, 1);
        out << "postal code: " << request.data.left(7) << "\nconsumed: \n";
    } else {
        QString code;
        int consumed = 0;
        if (!lookup.ResolveAddress(data, code, consumed, request.data)) {
            QTextStream(stderr) << "lxpostal: no postal code found\n";
            return 1;
        }
        out << "postal code: " << code << "\nconsumed: " << data.left(consumed) << '\n';
    }
    const int count = EncodeCustomerBarcode(&request);
    QString bars;
    for (int i = 0; i < count; ++i)
        bars += QChar(u'0' + CustomerBarAt(request, i));
    out << "data: " << request.data << "\nbars: " << bars << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    LxResourceLibrary resources;
    if (resources.LoadFromProgramFolder())
        resources.Install();
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 3 && args[0] == u"build") {
        QString error;
        if (!CPostalListBuilder::Build(args[1], args[2], error)) {
            QTextStream(stderr) << "lxpostal: " << error << '\n';
            return 1;
        }
        return 0;
    }
    if (!args.isEmpty() && args[0] == u"resolve")
        return Resolve(args.mid(1));
    return Usage();
}
