#!/usr/bin/perl
# Writes the four import templates (Excel 97-2003 workbooks): sheet "Sheet1" with the
# headings the import matches by name, and one example row.
#   perl tools/gen_import_templates.pl [output folder]   (default resources/templates)
use strict;
use warnings;
use utf8;
use Encode qw(encode);
use File::Basename qw(dirname);
use File::Path qw(make_path);
use Spreadsheet::WriteExcel;

my $out = shift // dirname(__FILE__) . '/../resources/templates';
make_path($out) unless -d $out;

# Heading, kind ('t' text, 'c' text that looks like a number: kept as text, 'n' number),
# column width, example value.
my %books = (
    '商品资料.xls' => [
        ['类别', 't', 10, '饮料'],
        ['编码', 'c', 14, '6901234567892'],
        ['商品名称', 't', 24, '矿泉水550ml'],
        ['单位', 't', 8, '瓶'],
        ['采购单价', 'n', 10, 1.2],
        ['批发单价', 'n', 10, 1.5],
        ['零售单价', 'n', 10, 2],
        ['库存数量', 'n', 10, 48],
        ['库存单价', 'n', 10, 1.2],
        ['库存金额', 'n', 10, 57.6],
        ['数量提成', 'n', 10, 0.05],
        ['金额提成', 'n', 10, 0.01],
        ['商品描述', 't', 24, '550ml×24瓶/箱'],
        ['备注', 't', 24, '示例行，导入前请删除'],
    ],
    '厂商资料.xls' => [
        ['名称', 't', 24, '示例饮料有限公司'],
        ['联系人', 't', 10, '王经理'],
        ['联系电话', 'c', 16, '020-12345678'],
        ['传真号码', 'c', 16, '020-12345679'],
        ['联系地址', 't', 30, '某市某区某路1号'],
        ['邮政编码', 'c', 10, '510000'],
        ['开户银行', 't', 20, '某银行某支行'],
        ['银行帐号', 'c', 24, '6222000000000000000'],
        ['备注', 't', 24, '示例行，导入前请删除'],
    ],
    '客户资料.xls' => [
        ['名称', 't', 24, '示例便利店'],
        ['联系人', 't', 10, '李老板'],
        ['联系电话', 'c', 16, '13800000000'],
        ['传真号码', 'c', 16, ''],
        ['联系地址', 't', 30, '某市某区某街2号'],
        ['邮政编码', 'c', 10, '510000'],
        ['开户银行', 't', 20, ''],
        ['银行帐号', 'c', 24, ''],
        ['备注', 't', 24, '示例行，导入前请删除'],
    ],
    '员工资料.xls' => [
        ['姓名', 't', 10, '张三'],
        ['性别', 't', 6, '男'],
        ['职务', 't', 10, '营业员'],
        ['部门', 't', 10, '门市部'],
        ['联系电话', 'c', 16, '13900000000'],
        ['住址', 't', 30, '某市某区某巷3号'],
        ['基本工资', 'n', 10, 2000],
        ['身份证编号', 'c', 22, '110101199001011234'],
        ['备注', 't', 24, '示例行，导入前请删除'],
    ],
);

for my $name (sort keys %books) {
    my $path = encode('UTF-8', "$out/$name");
    my $book = Spreadsheet::WriteExcel->new($path) or die "cannot write $out/$name: $!\n";
    my $sheet = $book->add_worksheet('Sheet1');
    my $head = $book->add_format(bold => 1, align => 'center');
    # Codes, telephone and account numbers stay text, so leading zeros and long digit runs survive.
    my $text = $book->add_format(num_format => '@');
    my $col = 0;
    for my $c (@{ $books{$name} }) {
        my ($title, $kind, $width, $example) = @$c;
        $sheet->set_column($col, $col, $width, $kind eq 'c' ? $text : undef);
        $sheet->write_string(0, $col, $title, $head);
        if ($kind eq 'n') {
            $sheet->write_number(1, $col, $example);
        } elsif ($example ne '') {
            $sheet->write_string(1, $col, $example, $kind eq 'c' ? $text : undef);
        }
        ++$col;
    }
    $sheet->freeze_panes(1, 0);
    $book->close() or die "cannot write $out/$name\n";
}
