#pragma once
// The read-only documents of the guide and history tabs, as rich text (HTML).

#include <QString>

// Title heading, then one bold heading per section with its paragraphs and list items.
QString user_guide_html();
QString scanner_guide_html();
// Shown as formatted text.
QString developer_note_html();
// Title, then per version, newest first: "Phiên bản v… — …" and one list item per change.
QString change_log_html();
