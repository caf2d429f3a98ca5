// The help card that explains the draw in plain words, with an example anyone can redo.
import { exempleTirage } from '../../tirage/exemple';
import './tirage.css';

export function AideTirage() {
  const ex = exempleTirage();
  return (
    <div className="kovali-carte" data-testid="aide-tirage">
      <h3 className="kovali-titre-carte">Tirage au sort des tours : comment vérifier l'ordre</h3>
      <p>
        Le tirage ne dépend que de ce qui est imprimé sur le procès-verbal : personne, pas même la trésorière, ne peut choisir le résultat. Chaque
        membre peut le refaire à la main ou avec quelques lignes de n'importe quel langage.
      </p>
      <ol className="kovali-etapes-aide">
        <li>
          <strong>Le texte d'entrée</strong> : les lignes « KOVALI-TIRAGE-1 », le nom du groupe, la date du tirage (JJ/MM/AAAA), les numéros
          annoncés par les membres (espaces multiples réduits à un seul), puis chaque bénéficiaire dans l'ordre de la liste, séparées par un
          retour à la ligne, sans retour final.
        </li>
        <li>
          <strong>La graine</strong> : l'empreinte SHA-256 de ce texte (en UTF-8), écrite en 64 caractères hexadécimaux.
        </li>
        <li>
          <strong>Le mélange</strong> : on part de la liste dans l'ordre saisi et d'un compteur à 0. Pour chaque position i, de la dernière (n − 1)
          jusqu'à 1 : on calcule HMAC-SHA256 avec la graine pour clé et le compteur (4 octets) pour message, on garde les 8 premiers octets comme
          un nombre x, on ajoute 1 au compteur ; si x tombe dans la toute petite zone haute qui avantagerait certains numéros, on recommence avec
          le compteur suivant. Puis j = x modulo (i + 1), et on échange les positions i et j.
        </li>
        <li>
          <strong>Le résultat</strong> : la position 0 lève au tour 1, la position 1 au tour 2, et ainsi de suite ; les dates suivent le rythme du
          groupe à partir de la date du premier tour.
        </li>
      </ol>
      <h4>Exemple</h4>
      <p>Texte d'entrée :</p>
      <pre className="kovali-aide-exemple" data-testid="aide-tirage-texte">{ex.texte}</pre>
      <p>
        Graine : <code data-testid="aide-tirage-graine">{ex.graine}</code>
      </p>
      <ul>
        {ex.etapes.map((e) => (
          <li key={e.i}>
            i = {e.i}, compteur {e.compteur} : x = {e.blocHex} (hexadécimal) ; j = x modulo {e.i + 1} = {e.j} ; après l'échange : {e.apres.join(', ')}.
          </li>
        ))}
      </ul>
      <p>
        Ordre obtenu : <strong>{ex.etapes.at(-1)?.apres.map((nom, i) => `tour ${i + 1} ${nom}`).join(' · ')}</strong>.
      </p>
    </div>
  );
}
