# Sourced by the harness test scripts before they run the game: an empty
# work folder ($work, removed at exit) as the current folder, holding the
# save folder (appdata); the silent sound driver and no shader cache; and none
# of the game's ORVEK_ switches inherited from the caller's shell, so each
# run sets exactly the ones it names. ORVEK_SHOTS (a folder where a script
# keeps its pictures) belongs to the scripts and stays.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir appdata
export APPDATA="$work/appdata" SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=${MESA_SHADER_CACHE_DISABLE:-true}
while read -r name; do
  [[ "$name" == ORVEK_SHOTS ]] || unset "$name"
done < <(compgen -e | grep '^ORVEK_')
