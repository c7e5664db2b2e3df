/*
 * Builds a folder tree of empty PDF files and lists the orders the rename preview is expected to
 * show for it. The expected orders treat digits as numbers ("2 y" before "10 x") and place each
 * subfolder's files where its name falls among the root files.
 */
#include "support/preview_fixtures.h"

#include "support/helpers.h"

namespace previewfix {

void make_interleaved_tree(const QString &root)
{
    for (const char *f : {"a.pdf", "c.pdf", "e.pdf", "10 x.pdf", "2 y.pdf", "2/01.pdf", "a b/01.pdf", "d/x.pdf", "d/y.pdf"})
        testutil::touch(root + u'/' + QString::fromUtf8(f));
    for (int i = 1; i <= 150; ++i)
        testutil::touch(QStringLiteral("%1/b/x %2.pdf").arg(root).arg(i));
}

std::vector<std::string> interleaved_order()
{
    std::vector<std::string> order{"2 y.pdf", "2/01.pdf", "10 x.pdf", "a b/01.pdf", "a.pdf"};
    // The files of b follow numeric order, so x 2 comes before x 10.
    for (int i = 1; i <= 150; ++i)
        order.push_back("b/x " + std::to_string(i) + ".pdf");
    for (const char *f : {"c.pdf", "d/x.pdf", "d/y.pdf", "e.pdf"})
        order.push_back(f);
    return order;
}

std::vector<std::string> interleaved_root_order() { return {"2 y.pdf", "10 x.pdf", "a.pdf", "c.pdf", "e.pdf"}; }

}  // namespace previewfix
