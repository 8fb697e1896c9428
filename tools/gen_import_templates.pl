#!/usr/bin/perl
# Writes the four import templates (Excel 97-2003 workbooks): sheet "Sheet1" with the
# headings the import matches by name and nothing else, so that a template imported as it
# comes adds nothing.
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
# column width. Suppliers and customers share their columns.
my $company = [
    ['名称', 't', 24],
    ['联系人', 't', 10],
    ['联系电话', 'c', 16],
    ['传真号码', 'c', 16],
    ['联系地址', 't', 30],
    ['邮政编码', 'c', 10],
    ['开户银行', 't', 20],
    ['银行帐号', 'c', 24],
    ['备注', 't', 24],
];
my %books = (
    '商品资料.xls' => [
        ['类别', 't', 10],
        ['编码', 'c', 14],
        ['商品名称', 't', 24],
        ['单位', 't', 8],
        ['采购单价', 'n', 10],
        ['批发单价', 'n', 10],
        ['零售单价', 'n', 10],
        ['库存数量', 'n', 10],
        ['库存单价', 'n', 10],
        ['库存金额', 'n', 10],
        ['数量提成', 'n', 10],
        ['金额提成', 'n', 10],
        ['商品描述', 't', 24],
        ['备注', 't', 24],
        ['计重', 't', 6],
        ['PLU号', 'c', 8],
        ['库存下限', 'n', 10],
        ['库存上限', 'n', 10],
    ],
    '厂商资料.xls' => $company,
    '客户资料.xls' => $company,
    '员工资料.xls' => [
        ['姓名', 't', 10],
        ['性别', 't', 6],
        ['职务', 't', 10],
        ['部门', 't', 10],
        ['联系电话', 'c', 16],
        ['住址', 't', 30],
        ['基本工资', 'n', 10],
        ['身份证编号', 'c', 22],
        ['备注', 't', 24],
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
        my ($title, $kind, $width) = @$c;
        $sheet->set_column($col, $col, $width, $kind eq 'c' ? $text : undef);
        $sheet->write_string(0, $col, $title, $head);
        ++$col;
    }
    $sheet->freeze_panes(1, 0);
    $book->close() or die "cannot write $out/$name\n";
}
