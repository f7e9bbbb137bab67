# Sourced by the Windows test scripts: a throw-away Wine prefix that answers
# with the ANSI code page of the users' Chinese Windows (936, GBK), or with
# that of an English Windows (1252) where PAVIX_WINE_LOCALE=english: the
# Windows of an overseas shop, where the program's Chinese must not depend
# on the code page.

# Wine takes its ANSI code page from the Unix locale. Where the locale is not
# installed, compile it into the scratch folder rather than into the system.
use_wine_locale() {  # scratch folder
  local locale=zh_CN
  wine_code_page=936
  if [[ "${PAVIX_WINE_LOCALE:-chinese}" == english ]]; then
    locale=en_US wine_code_page=1252
  fi
  if ! locale -a 2>/dev/null | grep -qix "$locale\.utf-\?8"; then
    mkdir -p "$1/locales"
    [[ -d "$1/locales/$locale.UTF-8" ]] || localedef -i "$locale" -f UTF-8 "$1/locales/$locale.UTF-8" || true
    export LOCPATH="$1/locales"
  fi
  export LC_ALL=$locale.UTF-8
}

# Makes $WINEPREFIX with the one registry value the caller's tests need
# (`wine reg add` arguments) and checks its code page; false when it is not
# the one use_wine_locale chose.
boot_wine_prefix() {  # reg add arguments...
  wineboot -i >/dev/null 2>&1
  wineserver -w
  # With wine32 installed, `wine` runs the 32-bit reg.exe: every call names
  # its registry view.
  local view
  view=$(wine_reg_view)
  wine reg add "$@" /f "$view" >/dev/null 2>&1
  wineserver -w
  local acp
  acp=$(wine reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP "$view" 2>/dev/null |
        tr -d '\r' | awk '$1 == "ACP" { print $3 }')
  if [[ "$acp" != "${wine_code_page:-936}" ]]; then
    echo "Wine's ANSI code page is '${acp:-unknown}', not ${wine_code_page:-936}: is the locale $LC_ALL available?" >&2
    return 1
  fi
}

# win32 or win64: the kind of Windows $WINEPREFIX models (after wineboot).
wine_prefix_arch() {
  sed -n 's/^#arch=//p' "$WINEPREFIX/system.reg" 2>/dev/null | head -1
}

# The registry view of the system's own keys: /reg:64 on a 64-bit Windows,
# /reg:32 on a 32-bit one, which has only that view.
wine_reg_view() {
  if [[ "$(wine_prefix_arch)" == win32 ]]; then echo /reg:32; else echo /reg:64; fi
}

# An English Windows draws Chinese through font linking: its interface fonts
# name a Chinese font for the characters they lack. The English prefix gets
# the same links, to the Chinese font installed here (fonts-wqy-microhei).
link_chinese_font() {
  [[ "${PAVIX_WINE_LOCALE:-chinese}" == english ]] || return 0
  local face view
  view=$(wine_reg_view)
  for face in Tahoma "Microsoft Sans Serif" "MS Shell Dlg" "MS Shell Dlg 2" "Segoe UI"; do
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v "$face" \
      /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f "$view" >/dev/null 2>&1
  done
  wineserver -w
}
