/*
 * Holds four fixed Vietnamese HTML texts: a user guide, a scanner set-up guide, a developer note
 * and a change log. Each function takes no input and returns the same text on every call. Nothing
 * is formatted, substituted or translated at run time. The markup is a small subset: headings,
 * paragraphs, lists, a line break and, in the developer note only, inline style attributes. Raw
 * string literals let double quotes appear unescaped, but HTML's own special characters are still
 * written as entities.
 */
#include "ui/main/guide_documents.h"

// Sections 0 to 8 follow the tasks one by one, and a closing section tells how codes are read from
// file names. Each section is an h2 heading, usually followed by a one-line paragraph, then a
// bullet list; section 7 has no paragraph.
QString user_guide_html()
{
    // The "html" delimiter means the text ends only at ")html\"", so ordinary quotes and
    // parentheses inside need no care. The string begins with the newline after the opening
    // parenthesis. Ampersands are written as "&amp;", and the arrow in the photo button's caption
    // as "&lt;-&gt;", because a bare "<" would open a tag. Captions are quoted here as plain text,
    // so renaming a button does not update them. The limits named, 20 MB per file and 1 MB per
    // page, also appear in the change log, so changing them means editing both texts.
    return QStringLiteral(R"html(
<h1>HƯỚNG DẪN SỬ DỤNG PHẦN MỀM VELMORAN</h1>

<h2>🌟 QUY TRÌNH 0: TRUNG TÂM KIỂM TRA &amp; RÀ SOÁT TỔNG QUAN ALL-IN-ONE (1-CLICK TỰ ĐỘNG SỬA LỖI &amp; XUẤT BÁO CÁO)</h2>
<p>Kiểm tra toàn bộ hồ sơ của một đơn vị trong một lần chạy.</p>
<ul>
<li>Chọn thư mục đơn vị ở tab Đổi tên, rồi bấm "📊 Kiểm Tra Tổng Quan".</li>
<li>Chọn mô hình đơn vị: Đảng ủy (nhiều Chi bộ), một Chi bộ, hoặc một thư mục Đảng viên.</li>
<li>Đánh dấu các mã hồ sơ bắt buộc, các năm cần có và các tùy chọn kiểm tra (tên tệp chuẩn, ảnh thẻ, dung lượng 20 MB mỗi tệp, 1 MB mỗi trang).</li>
<li>Phần mềm liệt kê các thư mục Đảng viên trùng số CCCD, kể cả khi nằm ở các Chi bộ khác nhau.</li>
<li>Nút sửa lỗi 1-Click tự đổi tên tệp theo chuẩn, chuyển ảnh sang JPEG và nén các PDF quá dung lượng, sau đó kiểm tra lại thư mục.</li>
<li>Báo cáo dạng văn bản có thể sao chép hoặc lưu thành tệp.</li>
</ul>

<h2>🔹 QUY TRÌNH 1: ĐỔI TÊN &amp; CHUẨN HÓA HÀNG LOẠT FILE THEO CÔNG VĂN 7402 (NGUYÊN TỬ CHỐNG TREO)</h2>
<p>Đổi tên các tệp đã scan theo Danh mục quy tắc.</p>
<ul>
<li>Bấm "Chọn Thư Mục...", nhập đuôi tệp cần xử lý (mặc định .pdf), bật quét thư mục con hoặc luôn thêm hậu tố khi cần.</li>
<li>Có thể loại trừ một số mã khỏi việc chuẩn hóa tên; tùy chọn bỏ dấu tiếng Việt áp dụng cho các tệp còn lại.</li>
<li>Bảng xem trước gồm các cột: STT, Tên File Gốc, Mã Số, Quy Tắc Khớp Tương Ứng, Tên File Mới Dự Kiến, Trạng Thái.</li>
<li>Chọn một tệp để xem trang đầu; dùng các nút xoay hoặc phím mũi tên Trái/Phải để xoay tệp.</li>
<li>Nhấp đúp vào ô Tên File Mới Dự Kiến để sửa tên đề xuất.</li>
<li>Bấm "🚀 BẮT ĐẦU ĐỔI TÊN HÀNG LOẠT": phần mềm đổi tên lần lượt từng thư mục và ghi nhật ký phục hồi, nên không bị treo và không mất tệp khi mất điện.</li>
<li>"↩️ HOÀN TÁC (UNDO)" trả lại tên cũ cho đợt đổi tên gần nhất.</li>
<li>Nếu còn tệp mang tên tạm (__temp_rename...), hãy dùng Công cụ cứu hộ ở tab Thông tin &amp; Liên hệ.</li>
<li>"🔴 XÓA FILE KHÔNG CHUẨN..." chuyển các tệp không có mã hợp lệ vào Thùng rác.</li>
</ul>

<h2>⚡ QUY TRÌNH 2: NÉN &amp; GIẢM DUNG LƯỢNG PDF (CHUẨN CSDL 4.0)</h2>
<p>Đưa các tệp PDF về giới hạn của chuẩn CSDL 4.0: tối đa 20 MB mỗi tệp và 1 MB mỗi trang.</p>
<ul>
<li>Bấm "⚡ Giảm Dung Lượng PDF", chọn xử lý một tệp, một thư mục, hoặc cả một Chi bộ (bản sao sang thư mục bên cạnh).</li>
<li>Bảng kết quả cho biết dung lượng từng tệp; biểu đồ cho biết dung lượng từng trang.</li>
<li>Mức nén được chọn tự động cho đến khi đạt giới hạn.</li>
<li>Có thể lưu thành bản sao hoặc ghi đè tệp gốc; việc ghi đè có thể hoàn tác.</li>
<li>PDF có chữ ký số sau khi nén là bản mới và phải ký lại.</li>
</ul>

<h2>🟢 QUY TRÌNH 3: CẮT &amp; GHÉP CHỈ ĐỊNH SỔ LÝ LỊCH &amp; GHÉP HỒ SƠ A3</h2>
<p>Mỗi tờ scan của sổ gấp đôi hoặc hồ sơ A3 chứa hai trang; công cụ cắt đôi và sắp lại theo thứ tự đọc.</p>
<ul>
<li>Chọn tệp PDF trong bảng, rồi bấm "✂ Cắt &amp; Ghép Sổ Lý Lịch" hoặc "📰 Ghép Hồ Sơ A3".</li>
<li>Tệp kết quả được đặt tên có số thứ tự, không ghi đè tệp có sẵn.</li>
<li>Chọn hướng cắt theo cách đặt sổ khi scan và xem trước kết quả.</li>
<li>Trang bìa được giữ nguyên, không bị cắt.</li>
</ul>

<h2>📑 QUY TRÌNH 4: QUẢN LÝ &amp; CHỈNH SỬA TRANG PDF (PDF PAGE MANAGER)</h2>
<p>Sửa từng trang của một hoặc nhiều tệp PDF.</p>
<ul>
<li>Nạp nhiều tệp PDF cùng lúc, chèn thêm ảnh làm trang mới.</li>
<li>Ghép hai trang thành một trang đặt cạnh nhau; cắt xén trang.</li>
<li>Tìm và xóa trang trắng, có thể hoàn tác.</li>
<li>Kéo thả để đổi thứ tự trang; xoay và lật trang; dùng kính lúp để xem chi tiết.</li>
<li>Xuất các trang đã chọn ra tệp mới với tên có số thứ tự.</li>
</ul>

<h2>🖼️ QUY TRÌNH 5: CHUYỂN ĐỔI HÀNG LOẠT ẢNH THÀNH FILE PDF (IMAGE TO PDF CONVERTER)</h2>
<p>Gộp nhiều ảnh thành một tệp PDF.</p>
<ul>
<li>Bấm "📷 Ảnh &lt;-&gt; PDF", chọn các ảnh cần gộp.</li>
<li>Sắp xếp thứ tự, xoay hoặc bỏ bớt ảnh trước khi tạo.</li>
<li>Đặt tên tệp PDF kết quả; ảnh được đưa vào PDF ở độ phân giải 300 DPI.</li>
</ul>

<h2>📸 QUY TRÌNH 6: CẮT &amp; XỬ LÝ ẢNH THẺ 3x4 CHUẨN HỒ SƠ ĐẢNG VIÊN (AI COMPUTER VISION)</h2>
<p>Cắt ảnh thẻ 3x4 từ ảnh chụp, từng ảnh hoặc cả thư mục.</p>
<ul>
<li>Bấm "📸 Cắt Ảnh Thẻ 3x4"; chọn một ảnh, hoặc chuyển sang chế độ xử lý hàng loạt.</li>
<li>Khung cắt được đặt tự động quanh khuôn mặt phát hiện được.</li>
<li>Dùng các nút điều chỉnh để dịch, phóng to hoặc thu nhỏ khung.</li>
<li>Kết quả là tệp JPEG 480 x 640 px, 300 DPI.</li>
</ul>

<h2>🗑️ QUY TRÌNH 7: QUẢN LÝ THÙNG RÁC &amp; NHẬT KÝ THAO TÁC HỆ THỐNG</h2>
<ul>
<li>"🗑️ Thùng Rác" liệt kê các tệp đã xóa khỏi danh sách; có thể khôi phục về vị trí cũ.</li>
<li>"📜 Nhật Ký &amp; Thống Kê" ghi lại các thao tác đã làm (đổi tên, nén, chuyển đổi) kèm thống kê.</li>
<li>Nhấn F3 để mở cửa sổ nhật ký hoạt động trực tiếp.</li>
</ul>

<h2>🟣 QUY TRÌNH 8: QUẢN LÝ BỘ QUY TẮC TIÊU CHUẨN 104 TIÊU CHÍ</h2>
<p>Tab Quản lý bộ quy tắc chứa danh mục mã hồ sơ và tên chuẩn tương ứng.</p>
<ul>
<li>Nhập mã và tên chuẩn, rồi bấm thêm hoặc cập nhật; chọn một dòng để sửa.</li>
<li>Khôi phục bộ quy tắc mặc định khi cần.</li>
<li>Xuất bộ quy tắc ra tệp JSON để chia sẻ, hoặc nhập từ tệp JSON của đơn vị khác.</li>
</ul>

<h2>💡 LOGIC NHẬN DIỆN MÃ SỐ &amp; CHUẨN HÓA TÊN FILE</h2>
<ul>
<li>Mã số được đọc ở đầu tên tệp: từ 01 đến 104, mã theo năm như 6123, hoặc mã có chữ như 07a, 86dh.<br>Ví dụ: "7 ly lich.pdf" có mã 07.</li>
<li>Tên nháp được thay bằng tên chuẩn của quy tắc khớp với mã.</li>
<li>Phần mô tả có nghĩa trong tên gốc được giữ lại sau tên chuẩn, để các tệp cùng mã vẫn phân biệt được.</li>
</ul>
)html");
}

// Starts with a list of general scanner settings, then gives one section per scanner model. Each
// model section starts with the same step, removing staples, followed by how the book is placed:
// cover face down or face up, and which edge enters first.
QString scanner_guide_html()
{
    // This text has no inline styles, so its fonts and colours are those of whatever view shows
    // it.
    return QStringLiteral(R"html(
<h1>HƯỚNG DẪN CÀI ĐẶT MÁY IN / SCAN</h1>

<h2>⚙️ CẤU HÌNH THÔNG SỐ CÀI ĐẶT CHUNG TRÊN PHẦN MỀM SCAN</h2>
<ul>
<li>Giữ các thông số mặc định, riêng tự động xoay hướng trang thì tắt.</li>
<li>Chọn scan hai mặt kiểu sổ (book).</li>
<li>Khổ dọc, cạnh trên của trang vào máy trước.</li>
<li>Tắt tự động tách trang và tự động xoay.</li>
</ul>

<h2>📌 DÒNG MÁY HP SCANJET PRO 3000 S3, S4:</h2>
<ul>
<li>Gỡ hết ghim bấm.</li>
<li>Đặt sổ với mặt bìa có chữ úp xuống.</li>
</ul>

<h2>📌 DÒNG MÁY HP SCANJET PRO 3600 F1:</h2>
<ul>
<li>Gỡ hết ghim bấm.</li>
<li>Đặt sổ với mặt bìa ngửa lên.</li>
<li>Cạnh có chữ của bìa vào máy trước.</li>
</ul>

<h2>📌 DÒNG MÁY SCAN RICOH IM 8000:</h2>
<ul>
<li>Gỡ hết ghim bấm.</li>
<li>Đặt sổ với mặt bìa ngửa lên.</li>
<li>Phần có chữ của bìa nằm bên phải.</li>
</ul>
)html");
}

// A short note in three titled parts: privacy, backing up before batch changes, and checking
// results. Unlike the other texts, everything is wrapped in one styled div.
QString developer_note_html()
{
    // The div sets the base colour, a 14 pt size and 150% line height. The title and each heading
    // then set their own colour and size as #RRGGBB values. Every paragraph states line-height
    // again instead of relying on the div. The final thanks line is greyed and italic through its
    // own style.
    return QStringLiteral(R"html(
<div style="color:#1E293B; font-size:14pt; line-height:150%;">
<h1 style="color:#1E40AF; font-size:20pt;">Lưu ý từ nhà phát triển</h1>
<p style="line-height:150%;">VELMORAN được làm ra để giúp cán bộ số hóa hồ sơ nhanh hơn và ít sai sót hơn. Xin đọc kỹ ba điểm dưới đây trước khi sử dụng.</p>
<h2 style="color:#047857; font-size:16pt;">Quyền riêng tư của bạn</h2>
<p style="line-height:150%;">Mọi chức năng xử lý tài liệu chạy trên máy của bạn, không cần Internet. Phần mềm không gửi dữ liệu nào cho nhà phát triển và không theo dõi người dùng. Cài đặt và nhật ký thao tác chỉ được lưu trên máy này.</p>
<h2 style="color:#1D4ED8; font-size:16pt;">Sao lưu để yên tâm sử dụng</h2>
<p style="line-height:150%;">Hãy sao lưu các thư mục hồ sơ trước khi đổi tên hàng loạt, nén hoặc ghi đè tệp.</p>
<h2 style="color:#B45309; font-size:16pt;">Về kết quả xử lý</h2>
<p style="line-height:150%;">Kết quả phụ thuộc vào chất lượng bản scan. Hãy kiểm tra lại trước khi nộp hoặc lưu trữ. PDF có chữ ký số sau khi nén phải được ký lại. Nhà phát triển không chịu trách nhiệm về thiệt hại phát sinh do sử dụng kết quả khi chưa kiểm tra.</p>
<p style="color:#475569; font-style:italic; line-height:150%;">Cảm ơn bạn đã tin dùng VELMORAN.</p>
</div>
)html");
}

// Releases are listed newest first. Each is an h3 heading holding the version and a short title,
// then a bullet list. The guides use h1 and h2, so the h3 level sets these entries apart.
QString change_log_html()
{
    // Keeping the newest-first order means a new release goes above the first h3. The top entry's
    // per-page limit of 1 MB, which replaces the 500 KB in older entries, matches what section 2
    // of the user guide states.
    return QStringLiteral(R"html(
<h1>LỊCH SỬ CẬP NHẬT VELMORAN</h1>

<h3>Phiên bản v5.6.2 — Giới hạn 1 MB mỗi trang khi nén PDF</h3>
<ul>
<li>Nén PDF theo giới hạn 1 MB mỗi trang.</li>
<li>Có thể kết hợp giới hạn trang với giới hạn 20 MB mỗi tệp.</li>
<li>Không còn áp dụng giới hạn cũ 500 KB mỗi trang.</li>
</ul>

<h3>Phiên bản v5.6.1 — Nhập và xuất bộ quy tắc an toàn hơn</h3>
<ul>
<li>Nhập tệp JSON có ký tự BOM UTF-8; lỗi cú pháp báo rõ dòng và cột.</li>
<li>Quy tắc mới được áp dụng ngay vào bộ đổi tên và bảng xem trước.</li>
<li>Thông báo rõ kết quả khi nhập và xuất.</li>
<li>Tệp xuất được sắp xếp theo mã số.</li>
</ul>

<h3>Phiên bản v5.6 — Đổi tên từng thư mục, chống treo và mất điện</h3>
<ul>
<li>Đổi tên cả Đảng ủy theo từng thư mục mà không treo phần mềm.</li>
<li>An toàn khi mất điện giữa chừng.</li>
<li>Công cụ cứu hộ tệp bị kẹt tên tạm.</li>
<li>Cửa sổ tiến trình nén mới.</li>
</ul>

<h3>Phiên bản v5.5.2 — Nén PDF có chữ ký số</h3>
<ul>
<li>PDF có chữ ký số được nén thành bản sao mới, cần ký lại.</li>
<li>Xử lý tốt hơn các trang trên 500 KB.</li>
</ul>

<h3>Phiên bản v5.5.1 — Nén PDF tin cậy hơn</h3>
<ul>
<li>Chỉ báo thành công khi tệp đạt giới hạn.</li>
<li>Từ chối tệp PDF không hợp lệ.</li>
<li>Giữ nguyên chữ, biểu mẫu và chú thích.</li>
<li>Giữ tệp gốc khi không thể đạt giới hạn.</li>
</ul>

<h3>Phiên bản v5.5 — Nén theo hướng dẫn 40-HD/VPTW</h3>
<ul>
<li>Nén theo hướng dẫn 40-HD/VPTW: mỗi trang tối đa 500 KB, mỗi tệp tối đa 20 MB.</li>
<li>Giảm độ phân giải đúng những trang cần thiết.</li>
<li>Bảng thống kê chi tiết và công cụ xem từng trang.</li>
</ul>

<h3>Phiên bản v5.4.2 — Ba mức nén</h3>
<ul>
<li>Nén cho chất lượng rõ nét hơn.</li>
<li>Ba mức nén để lựa chọn.</li>
<li>Bỏ qua tệp dưới 20 MB, trừ khi chọn nén bắt buộc.</li>
</ul>

<h3>Phiên bản v5.4 — Loại trừ kết hợp bỏ dấu</h3>
<ul>
<li>Đổi tên có loại trừ mã, kết hợp với tùy chọn bỏ dấu.</li>
<li>Đếm trực tiếp số mã đang được đánh dấu.</li>
</ul>

<h3>Phiên bản v5.3.2 — Sửa lỗi sau khi đổi tên</h3>
<ul>
<li>Sửa xung đột giữa lúc kết thúc đổi tên hàng loạt và lúc quét lại.</li>
<li>Cải tiến bộ cài đặt.</li>
</ul>

<h3>Phiên bản v5.3 — Tăng tốc</h3>
<ul>
<li>Nén thích ứng nhanh hơn.</li>
<li>Các công cụ chạy nhanh hơn.</li>
</ul>

<h3>Phiên bản v5.2 — Kiểm tra một Đảng viên</h3>
<ul>
<li>Kiểm tra riêng một thư mục Đảng viên.</li>
</ul>

<h3>Phiên bản v5.1 — Kiểm tra nhanh hơn, báo cáo văn bản</h3>
<ul>
<li>Kiểm tra tổng quan nhanh hơn.</li>
<li>Phát hiện Đảng viên trùng giữa các Chi bộ.</li>
<li>18 tiêu chí kiểm tra mặc định.</li>
<li>Báo cáo dạng văn bản.</li>
</ul>

<h3>Phiên bản v5.0 — Trung tâm Kiểm tra All-in-One</h3>
<ul>
<li>Trung tâm kiểm tra tổng quan All-in-One.</li>
<li>Sửa lỗi tự động chỉ với một lần bấm.</li>
</ul>

<h3>Phiên bản v4.9 — Kiểm tra tên thư mục theo CCCD</h3>
<ul>
<li>Kiểm tra tên thư mục Đảng viên theo số CCCD 12 chữ số.</li>
<li>Các mô hình đơn vị.</li>
</ul>

<h3>Phiên bản v4.8 — Loại trừ mã khi đổi tên</h3>
<ul>
<li>Loại trừ mã khi đổi tên hàng loạt.</li>
<li>Ghi nhớ các cài đặt.</li>
<li>Thống nhất kiểu ô đánh dấu.</li>
</ul>

<h3>Phiên bản v4.7 — Điều hướng bằng phím mũi tên</h3>
<ul>
<li>Di chuyển trong lưới trang bằng phím mũi tên.</li>
<li>Cố định chiều cao khung xem trước.</li>
<li>Sửa lỗi ô đánh dấu.</li>
</ul>

<h3>Phiên bản v4.6 — Ghép hai trang</h3>
<ul>
<li>Ghép hai trang đặt cạnh nhau.</li>
<li>Sửa lỗi cắt xén trang.</li>
<li>Sửa lỗi mã hóa UTF-8.</li>
</ul>

<h3>Phiên bản v4.5 — Giảm dung lượng và chuyển đổi ảnh</h3>
<ul>
<li>Giảm dung lượng PDF xuống dưới 20 MB.</li>
<li>Chuyển đổi PDF và ảnh, có cắt xén.</li>
<li>Cắt xén trang PDF.</li>
</ul>

<h3>Phiên bản v4.4 — Đặt tên có số thứ tự</h3>
<ul>
<li>Tên tệp kết quả có số thứ tự.</li>
<li>Xóa trang trắng, có hoàn tác.</li>
<li>Nạp nhiều tệp cùng lúc.</li>
</ul>

<h3>Phiên bản v4.3 — Cắt ghép sổ và kính lúp</h3>
<ul>
<li>Đặt tên và nút lưu cho cắt ghép sổ lý lịch.</li>
<li>Đánh dấu các trang đã lưu.</li>
<li>Kính lúp xem chi tiết.</li>
</ul>

<h3>Phiên bản v4.2.1 — Sửa lỗi nhỏ</h3>
<ul>
<li>Sửa một số lỗi nhỏ.</li>
<li>Khởi động nhanh hơn.</li>
<li>Tự động lưu bộ quy tắc.</li>
</ul>

<h3>Phiên bản v4.1 — Cắt ảnh thẻ 3x4 tự động</h3>
<ul>
<li>Tự động cắt ảnh thẻ 3x4.</li>
<li>Nút điều chỉnh khung cắt.</li>
<li>Cắt ảnh thẻ hàng loạt.</li>
</ul>

<h3>Phiên bản v4.0.1 — Sửa lỗi xuất PDF</h3>
<ul>
<li>Sửa lỗi xuất tệp PDF hoàn chỉnh.</li>
<li>Chuyển ảnh sang PDF ổn định hơn.</li>
</ul>

<h3>Phiên bản v4.0 — Giao diện mới</h3>
<ul>
<li>Hoàn thiện giao diện.</li>
<li>Sửa lỗi bảng xem trước khi khởi động.</li>
</ul>

<h3>Phiên bản v3.9 — Xoay tệp bằng phím mũi tên</h3>
<ul>
<li>Phím mũi tên Phải và Trái xoay tệp đang chọn.</li>
<li>Quản lý trang: chèn ảnh, xoay và lật trang.</li>
</ul>

<h3>Phiên bản v3.8 — Thùng rác</h3>
<ul>
<li>Tệp không có mã hợp lệ được chuyển vào Thùng rác.</li>
<li>Thùng rác có khôi phục.</li>
<li>Hoàn tác xóa trang.</li>
</ul>

<h3>Phiên bản v3.7 — Quản lý trang PDF độc lập</h3>
<ul>
<li>Công cụ quản lý trang PDF độc lập.</li>
<li>Kéo thả để sắp xếp trang.</li>
<li>Thông báo nhanh hiển thị 2,5 giây.</li>
</ul>

<h3>Phiên bản v3.6 — Đánh số trang tự động</h3>
<ul>
<li>Tự động đánh số trang.</li>
<li>Xóa tệp từ danh sách vào Thùng rác.</li>
</ul>

<h3>Phiên bản v3.5 — Cắt ghép sổ tự động</h3>
<ul>
<li>Tự động cắt ghép sổ theo thứ tự đọc.</li>
<li>Xuất các trang đã chọn.</li>
</ul>

<h3>Phiên bản v2.2 — Xem trước trang đầu</h3>
<ul>
<li>Xem trước trang đầu, xoay nhanh.</li>
<li>Sửa tên đề xuất ngay trong bảng.</li>
</ul>

<h3>Phiên bản v2.0 — Quét thư mục con</h3>
<ul>
<li>Quét cả các thư mục con.</li>
<li>Hậu tố .1, .2 theo từng thư mục hồ sơ.</li>
</ul>

<h3>Phiên bản v1.5 — Danh mục 104 quy tắc</h3>
<ul>
<li>Danh mục 104 quy tắc.</li>
<li>Mã một chữ số được chuyển thành hai chữ số.</li>
</ul>

<h3>Phiên bản v1.0 — Phiên bản đầu tiên</h3>
<ul>
<li>Chương trình đổi tên đầu tiên, có xem trước và hoàn tác.</li>
</ul>
)html");
}
