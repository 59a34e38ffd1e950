#!/usr/bin/env python3
"""Generates pinyin/pinyin_tables.cpp: the syllable table and the GBK
index table (126 lead bytes x 191 trail bytes) of the pinyin initials, and the
table of the other initials of ideographs with several readings.

Source: Unihan_Readings.txt from Debian's unicode-data package
(/usr/share/unicode/Unihan_Readings.txt.bz2 or Unihan.zip). For each GBK
ideograph the first Mandarin reading is taken (tone marks dropped, ü as v); an
ideograph without a Mandarin reading takes its romanised Korean reading. Every
reading is mapped onto a syllable of the table. A few common characters with
several readings get the reading traders use in names, and a few whose first
Mandarin reading is an old one nobody types take the reading of today's standard
dictionary (kTGHZ2013, or kHanyuPinyin where that has no entry).

The other initials of an ideograph come from every reading it has in kMandarin,
kTGHZ2013, kXHC1983 and kHanyuPinlu (the readings in use; kHanyuPinyin's old
and rare readings are left out).

    python3 tools/gen_pinyin_tables.py [Unihan_Readings.txt[.bz2]] > pinyin/pinyin_tables.cpp
"""
import bz2
import os
import sys
import unicodedata
import zipfile

SYLLABLES = """a aes ai an ang ao ba bai baike baiwa ban bang bao be bei ben beng bi bia bian biao bie bin bing bo bu
ca cai cal can cang cao ce cen ceng ceok ceom ceon ceor cha chai chan chang chao che chen cheng chi chong chou chu
chua chuai chuan chuang chui chun chuo ci cis cong cou cu cuan cui cun cuo da dai dan dang dao de defa dei deli dem
den deng deo di dia dian diao die dim ding diu dong dou du duan dug dui dul dun duo e ei en eng eo eol eom eos er fa
fan fang fei fen feng fenwa fiao fo fou fu fui ga gad gai gan gang gao ge gei gen geng geo geu gib go gong gongli gou
gu gua guai guan guang gui gun guo ha hai hal han hang hao haoke he hei hem hen heng heui ho hol hong hou hu hua huai
huan huang hui hun huo hwa hweong i ji jia jialun jian jiang jiao jie jin jing jiong jiu jou ju juan jue jun ka kai
kal kan kang kao ke keg kei kem ken keng keo keol keop keos keum ki kong kos kou ku kua kuai kuan kuang kui kun kuo
kweok kwi la lai lan lang lao le lei lem len leng li lia lian liang liao lie lin ling liu liwa lo long lou lu luan
lue lun luo lv m ma mai man mang mangmi mao mas me mei men meng meo mi mian miao mie min ming miu mo mol mou mu myeo
myeon myeong n na nai nan nang nao ne nei nem nen neng neus ng ngag ngai ngam ni nian niang niao nie nin ning niu
nong nou nu nuan nue nun nung nuo nv nve o oes ol on ou pa pai pak pan pang pao pei pen peng peol phas phdeng phoi
phos pi pian piao pie pin ping po pou ppun pu q qi qia qian qiang qianke qianwa qiao qie qin qing qiong qiu qu quan
que qun ra ram ran rang rao re ren reng ri rong rou ru rua ruan rui run ruo sa saeng sai sal san sang sao se sed sei
sen seng seo seon sha shai shan shang shao she shei shen sheng shi shike shiwa shou shu shua shuai shuan shuang shui
shun shuo shw si so sol song sou su suan sui sun suo ta tae tai tan tang tao tap te tei teng teo teul teun ti tian
tiao tie ting tiu tol ton tong tou tu tuan tui tun tuo uu wa wai wan wang wei wen weng wie wo wu xi xia xian xiang
xiao xie xin xing xiong xiu xu xuan xue xun ya yan yang yao ye yen yi yin ying yo yong you yu yuan yue yug yun za zad
zai zan zang zao ze zei zen zeng zha zhai zhan zhang zhao zhe zhei zhen zheng zhi zhong zhou zhu zhua zhuai zhuan
zhuang zhui zhun zhuo zi zo zong zou zu zuan zui zun zuo""".split()
assert len(SYLLABLES) == 526 and SYLLABLES == sorted(SYLLABLES)
NUMBER = {s: i + 1 for i, s in enumerate(SYLLABLES)}

# The reading traders expect for characters with several readings.
PREFERRED = {"行": "hang", "长": "zhang", "重": "zhong", "调": "tiao", "还": "huan", "曾": "ceng",
             "厦": "sha", "藏": "cang", "都": "du", "单": "dan", "沈": "shen", "区": "qu", "石": "shi",
             # Unit characters read as the words they stand for.
             "瓧": "shiwa", "瓰": "fenwa", "甅": "liwa"}

# Old readings that kMandarin still gives first, with the reading of today.
# The generator checks that today's reading is a reading of the character in
# kTGHZ2013 (or kHanyuPinyin) and that the old one is not kTGHZ2013's.
MODERN = {"豉": "chi", "蹒": "pan", "芎": "xiong", "蚵": "ke", "碡": "zhou", "炔": "que",
          "菹": "zu", "呒": "m", "辗": "zhan"}

# Unit characters read as words: no other initials.
UNITS = {"瓧", "瓰", "甅"}

# Codes that never get a reading: two unit characters and the compatibility ideographs.
NO_READING = {0x83C0, 0xAD9F} | set(range(0xFD9C, 0xFDA1)) | set(range(0xFE40, 0xFE50))

# Mandarin readings the table spells differently.
RESPELL = {"lve": "lue", "hm": "hem", "hng": "heng", "ê": "ei", "yai": "ya", "cei": "ce", "den": "den",
           "eh": "e", "ei": "ei", "kiu": "qiu", "r": "er"}


def strip_tones(reading):
    out = []
    for ch in unicodedata.normalize("NFD", reading.lower()):
        if ch == "\u0308":          # the two dots of ü
            out.append("v")
        elif unicodedata.category(ch) == "Mn":
            continue
        else:
            out.append(ch)
    text = "".join(out)
    return text.replace("uv", "v")


def to_syllable(reading):
    """Maps a reading onto a syllable of the table, keeping its first letter."""
    s = "".join(c for c in reading if "a" <= c <= "z")
    if not s:
        return None
    s = RESPELL.get(s, s)
    if s in NUMBER:
        return s
    # The longest syllable of the table the reading begins with.
    for n in range(len(s) - 1, 0, -1):
        if s[:n] in NUMBER:
            return s[:n]
    same_initial = [x for x in SYLLABLES if x[0] == s[0]]
    return same_initial[0] if same_initial else None


def load_unihan(path):
    if path.endswith(".zip"):
        data = zipfile.ZipFile(path).read("Unihan_Readings.txt").decode("utf-8")
    elif path.endswith(".bz2"):
        data = bz2.open(path, "rt", encoding="utf-8").read()
    else:
        data = open(path, encoding="utf-8").read()
    readings = {}
    for line in data.splitlines():
        if not line.startswith("U+"):
            continue
        code, field, value = line.split("\t", 2)
        readings.setdefault(int(code[2:], 16), {})[field] = value
    return readings


def readings_in(fields, field):
    """The readings of a dictionary field, tone marks dropped."""
    out = []
    for item in fields.get(field, "").split():
        for value in item.split(":")[-1].split(","):
            out.append(strip_tones(value))
    return out


def modern_reading(ch, fields):
    reading = MODERN[ch]
    today = readings_in(fields, "kTGHZ2013") or readings_in(fields, "kHanyuPinyin")
    old = strip_tones(fields["kMandarin"].split()[0])
    if reading not in today or old in readings_in(fields, "kTGHZ2013"):
        sys.exit("%s: %s is not the reading of today (%s), or %s is one" % (ch, reading, " ".join(today), old))
    return to_syllable(reading)


def reading_of(ch, fields):
    if ch in PREFERRED:
        return PREFERRED[ch]
    if ch in MODERN:
        return modern_reading(ch, fields)
    if "kMandarin" in fields:
        return to_syllable(strip_tones(fields["kMandarin"].split()[0]))
    if "kKorean" in fields:
        return to_syllable(fields["kKorean"].split()[0].lower())
    for field in ("kHanyuPinyin", "kXHC1983", "kTGHZ2013"):
        if field in fields:
            value = fields[field].split()[0]
            value = value.split(":")[-1].split(",")[0]
            return to_syllable(strip_tones(value))
    # A few Japanese-made characters have only a Cantonese reading.
    if "kCantonese" in fields:
        return to_syllable(fields["kCantonese"].split()[0])
    return None


def other_initials(ch, fields, reading):
    """The initials of the character's other readings in use, in letter order."""
    found = set()
    for field in ("kMandarin", "kTGHZ2013", "kXHC1983", "kHanyuPinlu"):
        values = fields.get(field, "").split()
        if field in ("kMandarin",):
            values = [strip_tones(v) for v in values]
        else:
            values = readings_in(fields, field)
        for value in values:
            syllable = to_syllable(value.split("(")[0])
            if syllable:
                found.add(syllable[0])
    found.discard(reading[0])
    return "".join(sorted(found))


def is_ideograph(cp):
    return 0x3400 <= cp <= 0x4DBF or 0x4E00 <= cp <= 0x9FFF or 0xF900 <= cp <= 0xFAFF


def main():
    default = "/usr/share/unicode/Unihan_Readings.txt.bz2"
    if not os.path.exists(default):
        default = "/usr/share/unicode/Unihan.zip"
    unihan = load_unihan(sys.argv[1] if len(sys.argv) > 1 else default)

    cells = []
    others = []
    missing = []
    for lead in range(0x81, 0xFF):
        for trail in range(0x40, 0xFF):
            number = 0
            code = (lead << 8) | trail
            try:
                ch = bytes([lead, trail]).decode("gbk")
            except UnicodeDecodeError:
                ch = None
            if trail != 0x7F and lead != 0xFE and ch and is_ideograph(ord(ch)) and code not in NO_READING:
                syllable = reading_of(ch, unihan.get(ord(ch), {}))
                if syllable:
                    number = NUMBER[syllable]
                    letters = other_initials(ch, unihan.get(ord(ch), {}), syllable)
                    if letters and ch not in UNITS:
                        others.append(((lead - 0x81) * 191 + (trail - 0x40), letters))
                else:
                    missing.append("%04X %s" % (code, ch))
            cells.append(number)
    if any(len(letters) > 7 for _, letters in others):
        sys.exit("more than 7 other initials for one character")
    if missing:
        sys.exit("no reading for: " + ", ".join(missing))

    out = sys.stdout
    out.write("// Generated by tools/gen_pinyin_tables.py from Unihan_Readings.txt. Do not edit.\n")
    out.write('#include "pinyin_tables.h"\n\nnamespace PinyinTables {\n\n')
    out.write("const char *const kSyllables[527] = {\n    \"\",")
    for i, s in enumerate(SYLLABLES):
        out.write((" " if i % 12 else "\n    ") + '"%s",' % s)
    out.write("\n};\n\n")
    out.write("const std::uint16_t kIndex[126 * 191] = {\n")
    for row in range(126):
        out.write("    // lead 0x%02X\n" % (0x81 + row))
        part = cells[row * 191:(row + 1) * 191]
        for i in range(0, 191, 16):
            out.write("    " + ", ".join(str(x) for x in part[i:i + 16]) + ",\n")
    out.write("};\n\n")
    out.write("const Alternative kAlternatives[%d] = {\n" % len(others))
    for i in range(0, len(others), 6):
        out.write("    " + " ".join('{ %d, "%s" },' % o for o in others[i:i + 6]) + "\n")
    out.write("};\n\nconst int kAlternativeCount = %d;\n\n} // namespace PinyinTables\n" % len(others))


if __name__ == "__main__":
    main()
